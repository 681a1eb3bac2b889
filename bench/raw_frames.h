// The answers as whole Ethernet frames (UDP broadcasts from the device's own MAC and address),
// written straight to the device. That spares the sender its own UDP/IP send path and the local
// copy every IP broadcast gets, so one sender gets closer to what a LAN delivers.
#pragma once

#include <linux/if_packet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/packet.h"

namespace nw::bench {

inline constexpr std::size_t kFrameSize = 14 + 20 + 8 + kPacketSize;

struct FrameSource {
  MacAddress mac{};
  std::uint32_t ip = 0;  // first octet in the top byte
  std::uint16_t port = 0;
};

struct RawSocket {
  int fd = -1;
  sockaddr_ll to{};  // the device, broadcast hardware address
  FrameSource source;
  std::string error;  // empty on success
};

// An AF_PACKET socket on the device; the source is the device's MAC and first IPv4 address.
RawSocket OpenRawSocket(const std::string& device, std::uint16_t sourcePort);

// One frame per answer, kFrameSize bytes each, back to back: to ff:ff:ff:ff:ff:ff,
// 255.255.255.255:toPort.
std::vector<std::uint8_t> BroadcastFrames(const std::vector<ModulePacket>& answers,
                                          const FrameSource& from, std::uint16_t toPort);

}  // namespace nw::bench
