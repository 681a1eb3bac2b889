// A token bucket for sending: `perSecond` datagrams a second on average, at most `burst` back to
// back after a pause. Times are passed in, so the rule can be checked without a clock.
#pragma once

#include <algorithm>
#include <chrono>

namespace nw {

class SendPacer {
 public:
  using Clock = std::chrono::steady_clock;

  SendPacer(int perSecond, int burst, Clock::time_point start)
      : perSecond_(std::max(1, perSecond)),
        burst_(std::max(1, burst)),
        tokens_(burst_),
        refilled_(start) {}

  // Takes one send if one is due by `now`.
  bool TryTake(Clock::time_point now) {
    Refill(now);
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  // How long after `now` the next send is due (zero when one is due now).
  Clock::duration Wait(Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    const double tokens = std::min<double>(burst_, tokens_ + seconds * perSecond_);
    if (tokens >= 1) return Clock::duration::zero();
    return std::chrono::ceil<Clock::duration>(
        std::chrono::duration<double>((1.0 - tokens) / perSecond_));
  }

 private:
  void Refill(Clock::time_point now) {
    if (now <= refilled_) return;
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min<double>(burst_, tokens_ + seconds * perSecond_);
    refilled_ = now;
  }

  int perSecond_;
  int burst_;
  double tokens_;
  Clock::time_point refilled_;
};

}  // namespace nw
