// Server-sent events to every open event stream: rows, progress, warnings, ends and watch events.
// Each stream keeps a bounded queue; one that falls too far behind is dropped, so a slow reader
// never makes the server grow.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nw::web {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Queues one frame; false when the queue is full (the stream is then closed by the sink).
  virtual bool Push(std::shared_ptr<const std::string> frame) = 0;
};

class EventHub {
 public:
  void Subscribe(const std::shared_ptr<EventSink>& sink);
  // "event: NAME\ndata: JSON\n\n" to every stream; `json` is one line.
  void Publish(std::string_view name, const std::string& json);
  // The same, and `written` runs once every stream has written the frame or dropped it (at
  // once when there is no stream). It runs wherever the last stream lets go of the frame, so
  // it must only schedule work, never publish.
  void Publish(std::string_view name, const std::string& json, std::function<void()> written);
  // A comment line that keeps idle streams (and the proxies between) open.
  void Heartbeat();
  std::size_t streams() const { return sinks_.size(); }

  static std::string Frame(std::string_view name, const std::string& json);

 private:
  void Send(const std::shared_ptr<const std::string>& frame);
  std::vector<std::weak_ptr<EventSink>> sinks_;
};

}  // namespace nw::web
