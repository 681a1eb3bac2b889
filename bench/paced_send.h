// Sends a list of datagrams by broadcast, either as fast as the socket takes them or paced to a
// given number per second.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/packet.h"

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
SendResult SendBurst(int fd, const std::vector<ModulePacket>& packets, std::uint16_t port,
                     std::uint64_t ratePerSecond);

}  // namespace nw::bench
