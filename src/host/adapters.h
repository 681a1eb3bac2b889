// The host's network adapters: the platform's order, loopback adapters last.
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
  bool loopback = false;         // the host's own loopback interface
};

// Moves loopback adapters behind the others, keeping the order within each group: the first
// adapter, the one a search takes by default, is then one that reaches real modules.
void ListLoopbackLast(std::vector<NetworkAdapter>& adapters);

// Nothing when the platform cannot supply the list.
std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters();

}  // namespace nw
