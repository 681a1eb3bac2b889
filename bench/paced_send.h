// Sends a list of datagrams (or whole frames), either as fast as the socket takes them or paced
// to a given number per second.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace nw::bench {

struct SendResult {
  std::uint64_t sent = 0;
  std::int64_t firstNs = 0;  // monotonic time just before the first datagram left
  std::int64_t lastNs = 0;   // monotonic time just after the last one left
  int error = 0;             // errno of a failed send, which ends the burst
  double Rate() const;       // datagrams per second over the burst
};

// ratePerSecond 0: unpaced. Paced bursts send in short ticks: each tick sends every datagram due
// by then (sendmmsg), then sleeps until the next one is due.
// The items lie back to back, `size` bytes each; every one goes to `to`.
struct Items {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t count = 0;
};
SendResult SendBurst(int fd, const Items& items, const sockaddr* to, socklen_t toLength,
                     std::uint64_t ratePerSecond);

}  // namespace nw::bench
