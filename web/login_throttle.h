// Failed log-ins slow a guesser down: after a few failures from one address within a minute, that
// address is refused for the rest of the minute. Time comes in, so tests need no waiting.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace nw::web {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFailuresAllowed = 5;
  static constexpr std::chrono::seconds kWindow{60};

  bool Throttled(const std::string& peer, Clock::time_point now) const;
  void Failed(const std::string& peer, Clock::time_point now);
  void Succeeded(const std::string& peer);

 private:
  struct Record {
    int failures = 0;
    Clock::time_point windowStart;
  };
  void Prune(Clock::time_point now);
  std::map<std::string, Record> records_;
};

}  // namespace nw::web
