// Watch: while it is on, the session's watch searches every interval (30 s at least, the first
// search one interval after it was turned on) on its own thread; each round (what appeared, went
// away or changed since the round before) goes out as a "watch" event. A round that finds the
// segment busy is skipped.
#pragma once

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "event_hub.h"
#include "module_service.h"

namespace nw::web {

class Watch {
 public:
  static constexpr int kShortestSeconds = 30;

  // `second` is how long one second of the interval lasts: a test makes it short, so that a
  // round of the shortest interval comes within milliseconds.
  Watch(ModuleService& service, EventHub& events,
        std::chrono::milliseconds second = std::chrono::seconds(1));
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // 0 turns it off; otherwise at least kShortestSeconds.
  bool Set(int seconds);
  int interval() const { return seconds_; }
  // Turns it off and waits for its thread.
  void Stop();

 private:
  struct Run {
    StopFlag stop{false};
    std::atomic<bool> ended{false};
    std::thread thread;
  };
  void Start();
  void Rounds(Run& run, int seconds, unsigned generation);
  void JoinEnded(bool all);

  ModuleService& service_;
  EventHub& events_;
  const std::chrono::milliseconds second_;
  int seconds_ = 0;
  unsigned generation_ = 0;
  std::vector<std::unique_ptr<Run>> runs_;  // the one running last; stopped ones until they end
};

}  // namespace nw::web
