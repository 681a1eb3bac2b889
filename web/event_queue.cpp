#include "event_queue.h"

namespace nw::web {

EventQueue::EventQueue(EventHub& events, RunLater later)
    : events_(events), later_(std::move(later)) {}

void EventQueue::Publish(std::string name, std::string json) {
  if (!later_) return events_.Publish(name, json);  // nothing to wait with: unpaced
  waiting_.emplace_back(std::move(name), std::move(json));
  if (!inFlight_) SendNext();
}

void EventQueue::SendNext() {
  if (waiting_.empty()) {
    inFlight_ = false;
    return;
  }
  inFlight_ = true;
  const std::pair<std::string, std::string> next = std::move(waiting_.front());
  waiting_.pop_front();
  // Called where the first stream has written the frame, inside the hub's bookkeeping: the next
  // event leaves from a fresh task.
  events_.Publish(next.first, next.second, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    later_(std::chrono::milliseconds(0), [this, alive] {
      if (!alive.expired()) SendNext();
    });
  });
}

}  // namespace nw::web
