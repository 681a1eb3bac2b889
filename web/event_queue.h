// Events that must reach every stream in order and must not flood the streams: a search's start,
// rows, progress, warnings and end. Each event is published once the fastest stream has written
// the one before it (or no stream is left), so a burst of thousands of warnings waits here, once,
// and leaves at the pace of the best reader; a stream that cannot keep up falls behind alone in
// the hub until it is dropped there. An event with nothing before it leaves at once. Runs on the
// server's thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "event_hub.h"

namespace nw::web {

// Runs `task` once on the server's thread, `delay` from now.
using RunLater = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

class EventQueue {
 public:
  // `later` runs the next event on the server's thread once the last was written; without it,
  // every event is published at once.
  EventQueue(EventHub& events, RunLater later);

  void Publish(std::string name, std::string json);
  // Events not yet handed to the streams.
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void SendNext();

  EventHub& events_;
  RunLater later_;
  std::deque<std::pair<std::string, std::string>> waiting_;
  bool inFlight_ = false;  // an event was published and no stream has written it yet
  // Tells a frame written after this queue is gone to do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nw::web
