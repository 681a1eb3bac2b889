// The --listen value: "ADDR:PORT" (IPv4) or "[ADDR]:PORT" (IPv6), and whether it is loopback.
#pragma once

#include <optional>
#include <string>

namespace nw::web {

struct ListenAddress {
  std::string address;  // without brackets
  unsigned port = 0;    // 0: any free port (tests)
  bool loopback = false;
};

std::optional<ListenAddress> ParseListenAddress(const std::string& text);

}  // namespace nw::web
