// The host's network adapters, in the platform's order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/packet.h"

namespace nw {

struct NetworkAdapter {
  std::string description;  // what the user recognises: name and first IPv4 address
  MacAddress mac{};
  std::string ip = "0.0.0.0";    // first IPv4 address; 0.0.0.0 when it has none
  std::string device;            // interface name
  unsigned index = 0;            // interface index
  std::string mask = "0.0.0.0";  // subnet mask of the first IPv4 address; 0.0.0.0 without one
};

// Nothing when the platform cannot supply the list.
std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters();

}  // namespace nw
