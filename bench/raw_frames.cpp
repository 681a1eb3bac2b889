/*
 * Builds broadcast UDP frames carrying the answers and opens an AF_PACKET socket to send them.
 * OpenRawSocket reads the device's index, hardware address and IPv4 address through ioctls, and
 * sets the destination to the device's broadcast hardware address. BroadcastFrames lays one frame
 * per answer back to back in a single buffer, using the frame's index as the IP identification.
 * When a step fails, the RawSocket it returns has fd -1 and an error text that names the step and
 * the errno.
 */
#include "raw_frames.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nw::bench {
namespace {

// Most significant byte first, which is network byte order.
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, static_cast<std::uint16_t>(value >> 16));
  Put16(at + 2, static_cast<std::uint16_t>(value));
}

// Ones' complement sum of 16-bit words with the carries folded back: 0x1FFFE folds to 0xFFFF. The
// checksum field must be zero while it is summed, which the memset ensures.
std::uint16_t HeaderChecksum(const std::uint8_t* header, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; i += 2) sum += (header[i] << 8) | header[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Ethernet, IPv4 and UDP headers in front of one answer. The UDP checksum stays 0 (none).
void WriteFrame(std::uint8_t* f, const ModulePacket& answer, const FrameSource& from,
                std::uint16_t toPort, std::uint16_t id) {
  std::memset(f, 0xFF, 6);
  std::memcpy(f + 6, from.mac.data(), 6);
  Put16(f + 12, 0x0800);
  std::uint8_t* ip = f + 14;
  std::memset(ip, 0, 20);
  ip[0] = 0x45;
  // Total length covers the IP header (20), the UDP header (8) and the answer.
  Put16(ip + 2, static_cast<std::uint16_t>(20 + 8 + kPacketSize));
  Put16(ip + 4, id);
  ip[8] = 64;
  ip[9] = IPPROTO_UDP;
  Put32(ip + 12, from.ip);
  Put32(ip + 16, 0xFFFFFFFF);
  // Computed last, after every other header field has its value.
  Put16(ip + 10, HeaderChecksum(ip, 20));
  std::uint8_t* udp = ip + 20;
  Put16(udp, from.port);
  Put16(udp + 2, toPort);
  Put16(udp + 4, static_cast<std::uint16_t>(8 + kPacketSize));
  Put16(udp + 6, 0);
  std::memcpy(udp + 8, answer.bytes.data(), kPacketSize);
}

RawSocket Fail(RawSocket s, const char* step) {
  // errno is read before close, which could change it.
  s.error = std::string(step) + ": " + std::strerror(errno);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  return s;
}

}  // namespace

RawSocket OpenRawSocket(const std::string& device, std::uint16_t sourcePort) {
  RawSocket s;
  s.fd = ::socket(AF_PACKET, SOCK_RAW, 0);  // protocol 0: sends only, receives nothing
  if (s.fd < 0) return Fail(s, "AF_PACKET socket");
  ifreq request{};
  // Copies at most IFNAMSIZ - 1 characters into the zeroed request, so the name stays terminated.
  std::strncpy(request.ifr_name, device.c_str(), IFNAMSIZ - 1);
  if (::ioctl(s.fd, SIOCGIFINDEX, &request) != 0) return Fail(s, "SIOCGIFINDEX");
  const int index = request.ifr_ifindex;
  if (::ioctl(s.fd, SIOCGIFHWADDR, &request) != 0) return Fail(s, "SIOCGIFHWADDR");
  std::memcpy(s.source.mac.data(), request.ifr_hwaddr.sa_data, 6);
  // The same request is reused, so the address family is set before the address query.
  request.ifr_addr.sa_family = AF_INET;
  if (::ioctl(s.fd, SIOCGIFADDR, &request) != 0) return Fail(s, "SIOCGIFADDR");
  // Converted to host order so that Put32 writes it back in network order.
  s.source.ip = ntohl(reinterpret_cast<sockaddr_in*>(&request.ifr_addr)->sin_addr.s_addr);
  s.source.port = sourcePort;
  s.to.sll_family = AF_PACKET;
  s.to.sll_ifindex = index;
  s.to.sll_protocol = htons(0x0800);
  s.to.sll_halen = 6;
  std::memset(s.to.sll_addr, 0xFF, 6);
  return s;
}

std::vector<std::uint8_t> BroadcastFrames(const std::vector<ModulePacket>& answers,
                                          const FrameSource& from, std::uint16_t toPort) {
  std::vector<std::uint8_t> frames(answers.size() * kFrameSize);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // The identification wraps past 65535.
    WriteFrame(&frames[i * kFrameSize], answers[i], from, toPort, static_cast<std::uint16_t>(i));
  }
  return frames;
}

}  // namespace nw::bench
