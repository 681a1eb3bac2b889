// The socket the benchmark's own programs use: UDP, tied to one device, bound to 0.0.0.0:port,
// broadcast allowed. That is the binding the tool's exchange socket has on Linux.
#pragma once

#include <cstdint>
#include <string>

namespace nw::bench {

struct BoundSocket {
  int fd = -1;
  int receiveBufferGranted = 0;  // what the kernel reports after the request, when one was made
  std::string error;             // empty on success
};

// receiveBufferBytes <= 0 leaves the kernel's default.
BoundSocket OpenBoundSocket(const std::string& device, std::uint16_t port, int receiveBufferBytes);

// Sends one datagram to 255.255.255.255:port. 0 or errno.
int SendBroadcast(int fd, const void* data, std::size_t size, std::uint16_t port);

}  // namespace nw::bench
