// Module answers built byte by byte for tests.
#pragma once

#include <cstring>
#include <string>

#include "protocol/packet.h"

namespace nw::test {

// A search answer from the module whose MAC ends in `macLast`: IP text, NUL, name, NUL.
inline ModulePacket SearchAnswerPacket(std::uint8_t macLast, const std::string& ip,
                                       const std::string& name) {
  ModulePacket p = BuildRequest(CMD_SEARCH);
  p.bytes[offset::kCommand] = CMD_SEARCH | REPLY_BIT;
  p.bytes[offset::kMac + 5] = macLast;
  std::memcpy(&p.bytes[offset::kBody], ip.c_str(), ip.size() + 1);
  std::memcpy(&p.bytes[offset::kBody + ip.size() + 1], name.c_str(), name.size() + 1);
  return p;
}

}  // namespace nw::test
