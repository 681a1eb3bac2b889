/*
 * Sends fixed-size items over a socket with sendmmsg in batches of up to 64, either all at once or
 * paced to a rate. At each tick SendBurst works out how many items should have left by the elapsed
 * time, sends up to that count through SendRange, and then sleeps until the next item is due, but
 * no less than 0.1 ms after the tick began. SendResult keeps the count, the start and end times
 * and the errno that stopped the burst.
 */
#include "paced_send.h"

#include <sys/prctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "bench_support.h"

namespace nw::bench {
namespace {

constexpr std::size_t kBatch = 64;
constexpr std::int64_t kTickNs = 100'000;  // paced bursts wake every 0.1 ms at most

// Sends packets [sent, until) with as few sendmmsg calls as it takes, counting them in `sent`.
// 0 or errno.
int SendRange(int fd, const Items& items, std::uint64_t& sent, std::size_t until,
              const sockaddr* to, socklen_t toLength) {
  // sent grows only by what the kernel accepted, so a partial batch resends its remainder on the
  // next pass.
  while (sent < until) {
    const std::size_t from = sent;
    const std::size_t count = until - from;
    const std::size_t n = std::min(count, kBatch);
    iovec iov[kBatch];
    mmsghdr msgs[kBatch] = {};
    for (std::size_t i = 0; i < n; ++i) {
      iov[i] = {const_cast<std::uint8_t*>(items.data + (from + i) * items.size), items.size};
      msgs[i].msg_hdr.msg_name = const_cast<sockaddr*>(to);
      msgs[i].msg_hdr.msg_namelen = toLength;
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const int done = ::sendmmsg(fd, msgs, static_cast<unsigned>(n), 0);
    if (done < 0) {
      // Retries at once, without sleeping, until the queue takes the batch.
      if (errno == ENOBUFS || errno == EINTR) continue;  // the queue is full: try again
      return errno;
    }
    sent += static_cast<std::uint64_t>(done);
  }
  return 0;
}

void SleepUntil(std::int64_t ns) {
  // An absolute monotonic deadline, so a wait cut short by EINTR resumes toward the same instant;
  // 2,500,000,000 ns gives 2 s and 500,000,000 ns.
  const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

double SendResult::Rate() const {
  // 1000 sent over 0.5 s gives 2000 per second; with fewer than two items there is no interval, so
  // the rate is 0.
  if (sent < 2 || lastNs <= firstNs) return 0;
  return static_cast<double>(sent) * 1e9 / static_cast<double>(lastNs - firstNs);
}

SendResult SendBurst(int fd, const Items& items, const sockaddr* to, socklen_t toLength,
                     std::uint64_t ratePerSecond) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);  // sleeps end when asked, not up to 50 us later

  SendResult r;
  r.firstNs = MonotonicNs();
  const std::size_t total = items.count;
  while (r.sent < total) {
    const std::int64_t tickStart = MonotonicNs();
    std::size_t due = total;
    if (ratePerSecond > 0) {
      const double elapsed = static_cast<double>(tickStart - r.firstNs) / 1e9;
      // The +1 sends the first item at elapsed time 0; at 100000 per second and 0.001 s elapsed,
      // 101 are due.
      due = std::min(total, static_cast<std::size_t>(elapsed * ratePerSecond) + 1);
    }
    if (due > r.sent) {
      r.error = SendRange(fd, items, r.sent, due, to, toLength);
      if (r.error != 0) break;
    }
    if (r.sent < total && ratePerSecond > 0) {
      // The time when item number `sent` is due: at 100000 per second with 101 sent, this is
      // firstNs plus 1.01 ms. The tick floor keeps wake-ups to at most 10000 per second.
      const auto next = r.firstNs + static_cast<std::int64_t>(static_cast<double>(r.sent) * 1e9 /
                                                              static_cast<double>(ratePerSecond));
      SleepUntil(std::max(next, tickStart + kTickNs));
    }
  }
  r.lastNs = MonotonicNs();
  return r;
}

}  // namespace nw::bench
