/*
 * Keeps a failure count per address with a fixed window that starts at the first failure. Five
 * failures within sixty seconds of that failure block the address until the window ends.
 */
#include "login_throttle.h"

namespace nw::web {

bool LoginThrottle::Throttled(const std::string& peer, Clock::time_point now) const {
  const auto it = records_.find(peer);
  if (it == records_.end()) return false;
  // Example: five failures between 0s and 10s block the address until 60s after the first one. A
  // success erases the record sooner.
  return now - it->second.windowStart < kWindow && it->second.failures >= kFailuresAllowed;
}

void LoginThrottle::Failed(const std::string& peer, Clock::time_point now) {
  if (records_.size() > 10000) Prune(now);  // many addresses: forget the stale ones
  Record& r = records_[peer];
  // A new or expired record starts a new window at now.
  if (r.failures == 0 || now - r.windowStart >= kWindow) {
    r.failures = 0;
    r.windowStart = now;
  }
  ++r.failures;
}

void LoginThrottle::Succeeded(const std::string& peer) { records_.erase(peer); }

void LoginThrottle::Prune(Clock::time_point now) {
  for (auto it = records_.begin(); it != records_.end();) {
    it = now - it->second.windowStart >= kWindow ? records_.erase(it) : std::next(it);
  }
}

}  // namespace nw::web
