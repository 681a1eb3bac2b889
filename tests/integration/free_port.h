// A UDP port that nothing uses right now, for the tool's local port in tests.
#pragma once

#include <cstdint>

#include "protocol/udp_socket.h"

namespace nw::itest {

inline std::uint16_t FreePort() {
  UdpSocket s;
  s.Open();
  s.BindAddress(0, 0);
  return s.LocalPort();
}

}  // namespace nw::itest
