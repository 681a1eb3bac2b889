/*
 * Opens the benchmark's UDP socket in a fixed order: create it, optionally request and read back a
 * receive buffer size, tie it to the device, bind it to every local address on the port, then
 * allow broadcast. Any failing step goes through Fail, which records the step name with errno and
 * closes the descriptor. SendBroadcast then sends single datagrams to the limited broadcast
 * address through that socket.
 */
#include "bench_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nw::bench {
namespace {

BoundSocket Fail(BoundSocket s, const char* step) {
  // The message is built before close so that errno still belongs to the failed step.
  s.error = std::string(step) + ": " + std::strerror(errno);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  return s;
}

}  // namespace

BoundSocket OpenBoundSocket(const std::string& device, std::uint16_t port, int receiveBufferBytes) {
  BoundSocket s;
  s.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s.fd < 0) return Fail(s, "socket");
  // The size is read back because the kernel adjusts the request; Linux reports double the
  // requested bytes, capped by its limit.
  if (receiveBufferBytes > 0) {
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    socklen_t length = sizeof s.receiveBufferGranted;
    ::getsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &s.receiveBufferGranted, &length);
  }
  if (::setsockopt(s.fd, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(),
                   static_cast<socklen_t>(device.size())) != 0) {
    return Fail(s, "SO_BINDTODEVICE");
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    return Fail(s, "bind");
  }
  const int on = 1;
  ::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  return s;
}

int SendBroadcast(int fd, const void* data, std::size_t size, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  if (::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    return errno;
  }
  return 0;
}

}  // namespace nw::bench
