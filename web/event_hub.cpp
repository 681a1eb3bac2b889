#include "event_hub.h"

#include <algorithm>

namespace nw::web {

void EventHub::Subscribe(const std::shared_ptr<EventSink>& sink) { sinks_.push_back(sink); }

std::string EventHub::Frame(std::string_view name, const std::string& json) {
  std::string frame = "event: ";
  frame += name;
  frame += "\ndata: ";
  frame += json;
  frame += "\n\n";
  return frame;
}

void EventHub::Publish(std::string_view name, const std::string& json) {
  Send(std::make_shared<const std::string>(Frame(name, json)));
}

void EventHub::Publish(std::string_view name, const std::string& json,
                       std::function<void()> written) {
  // The streams hold the frame until they have written it: the last one's release is the sign.
  const std::shared_ptr<const std::string> frame(
      new std::string(Frame(name, json)), [written = std::move(written)](const std::string* f) {
        delete f;
        written();
      });
  Send(frame);
}

void EventHub::Heartbeat() { Send(std::make_shared<const std::string>(": keep-alive\n\n")); }

void EventHub::Send(const std::shared_ptr<const std::string>& frame) {
  std::erase_if(sinks_, [&frame](const std::weak_ptr<EventSink>& weak) {
    const auto sink = weak.lock();
    return !sink || !sink->Push(frame);
  });
}

}  // namespace nw::web
