/*
 * Keeps one log of published frames and a cursor per subscribed sink, so every stream writes the
 * same shared strings from its own position. Publish and Heartbeat go through Send, which appends
 * to the log, tells each live sink how many bytes it has not yet written, and trims. Each sink
 * then pulls with Next and confirms with Written. Trim drops the frames that every remaining
 * reader has passed and runs any pending written callback for them.
 */
#include "event_hub.h"

#include <algorithm>

namespace nw::web {

namespace {

// The callback is moved out and its slot cleared before it runs, so it runs at most once, whether
// from Written or from Trim.
void RunOnce(std::function<void()>& task) {
  if (!task) return;
  auto run = std::move(task);
  task = nullptr;
  run();
}

}  // namespace

void EventHub::Subscribe(const std::shared_ptr<EventSink>& sink) {
  // A new reader starts one past the last logged frame, so it sees nothing published before it
  // subscribed.
  readers_.push_back({sink, sink.get(), firstSeq_ + log_.size()});
}

void EventHub::Unsubscribe(const EventSink& sink) {
  std::erase_if(readers_, [&sink](const Reader& r) { return r.key == &sink; });
  Trim();
}

std::string EventHub::Frame(std::string_view name, const std::string& json) {
  std::string frame = "event: ";
  frame += name;
  frame += "\ndata: ";
  frame += json;
  frame += "\n\n";
  return frame;
}

void EventHub::Publish(std::string_view name, const std::string& json) {
  Send(std::make_shared<const std::string>(Frame(name, json)), nullptr);
}

void EventHub::Publish(std::string_view name, const std::string& json,
                       std::function<void()> written) {
  Send(std::make_shared<const std::string>(Frame(name, json)), std::move(written));
}

void EventHub::Heartbeat() {
  Send(std::make_shared<const std::string>(": keep-alive\n\n"), nullptr);
}

void EventHub::Send(std::shared_ptr<const std::string> frame, std::function<void()> written) {
  const std::size_t size = frame->size();
  log_.push_back({std::move(frame), endOffset_, std::move(written)});
  endOffset_ += size;
  // A sink may write, close or unsubscribe while it is told: the list is read from a copy.
  std::vector<std::shared_ptr<EventSink>> sinks;
  for (const Reader& r : readers_) {
    if (auto sink = r.sink.lock()) sinks.push_back(std::move(sink));
  }
  for (const auto& sink : sinks) {
    const Reader* reader = Find(*sink);
    if (reader == nullptr || reader->next >= firstSeq_ + log_.size()) continue;
    // Example: if this reader has not written frames of 100 and 50 bytes, endOffset_ minus that
    // first frame's offset gives 150 bytes behind.
    const std::size_t behind = endOffset_ - log_[reader->next - firstSeq_].offset;
    if (!sink->Notify(behind)) Unsubscribe(*sink);
  }
  Trim();
}

std::shared_ptr<const std::string> EventHub::Next(const EventSink& sink) const {
  const Reader* reader = Find(sink);
  if (reader == nullptr || reader->next >= firstSeq_ + log_.size()) return nullptr;
  return log_[reader->next - firstSeq_].frame;
}

void EventHub::Written(const EventSink& sink) {
  Reader* reader = Find(sink);
  if (reader == nullptr || reader->next >= firstSeq_ + log_.size()) return;
  // The first reader to write a frame runs its callback; later readers find the callback already
  // cleared.
  Entry& entry = log_[reader->next++ - firstSeq_];
  RunOnce(entry.written);
  Trim();
}

EventHub::Reader* EventHub::Find(const EventSink& sink) { return FindIn(readers_, sink); }

const EventHub::Reader* EventHub::Find(const EventSink& sink) const {
  return FindIn(readers_, sink);
}

// Lets go of the frames every stream left has written. A frame let go of before any stream wrote
// it (its streams are gone) counts as written for whoever waits on it.
void EventHub::Trim() {
  std::erase_if(readers_, [](const Reader& r) { return r.sink.expired(); });
  std::uint64_t slowest = firstSeq_ + log_.size();
  for (const Reader& r : readers_) slowest = std::min(slowest, r.next);
  while (firstSeq_ < slowest) {
    auto written = std::move(log_.front().written);
    log_.pop_front();
    ++firstSeq_;
    RunOnce(written);
  }
}

}  // namespace nw::web
