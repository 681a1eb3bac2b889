// Server-sent events to every open event stream: rows, progress, warnings, ends and watch events.
// Each frame is kept once, in one log shared by the streams; every stream writes from its own
// place in it, the next frame once its previous write is done, so a slow reader falls behind
// alone. A stream further behind than it takes is dropped, and the log keeps only what the
// slowest stream left has yet to write, so a slow reader never makes the server grow.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nw::web {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // New frames wait in the hub: `behind` bytes that this stream has not yet written. The stream
  // writes them (EventHub::Next, then EventHub::Written) at its own pace. False when it is
  // further behind than it takes (the stream is then closed by the sink).
  virtual bool Notify(std::size_t behind) = 0;
};

class EventHub {
 public:
  // The stream gets the frames published from now on.
  void Subscribe(const std::shared_ptr<EventSink>& sink);
  void Unsubscribe(const EventSink& sink);
  // "event: NAME\ndata: JSON\n\n" to every stream; `json` is one line.
  void Publish(std::string_view name, const std::string& json);
  // The same, and `written` runs once the first stream has written the frame, or once no stream
  // is left to write it (at once when there is none). It runs inside a stream's bookkeeping, so
  // it must only schedule work, never publish.
  void Publish(std::string_view name, const std::string& json, std::function<void()> written);
  // A comment line that keeps idle streams (and the proxies between) open.
  void Heartbeat();

  // The frame `sink` writes next (shared, never copied), or null when it has written them all.
  std::shared_ptr<const std::string> Next(const EventSink& sink) const;
  // `sink` has written the frame Next gave it.
  void Written(const EventSink& sink);

  std::size_t streams() const { return readers_.size(); }
  // Frames kept for the streams that have yet to write them, and their bytes.
  std::size_t heldFrames() const { return log_.size(); }
  std::size_t heldBytes() const {
    return endOffset_ - (log_.empty() ? endOffset_ : log_.front().offset);
  }

  static std::string Frame(std::string_view name, const std::string& json);

 private:
  struct Entry {
    std::shared_ptr<const std::string> frame;
    std::uint64_t offset;  // bytes published before this frame
    std::function<void()> written;
  };
  struct Reader {
    std::weak_ptr<EventSink> sink;
    const EventSink* key;
    std::uint64_t next;  // sequence number of the frame it writes next
  };

  void Send(std::shared_ptr<const std::string> frame, std::function<void()> written);
  Reader* Find(const EventSink& sink);
  const Reader* Find(const EventSink& sink) const;
  template <class Readers>
  static auto FindIn(Readers& readers, const EventSink& sink) -> decltype(&readers.front()) {
    for (auto& r : readers) {
      if (r.key == &sink) return &r;
    }
    return nullptr;
  }
  void Trim();

  std::vector<Reader> readers_;
  std::deque<Entry> log_;
  std::uint64_t firstSeq_ = 0;   // sequence number of log_.front()
  std::uint64_t endOffset_ = 0;  // bytes ever published
};

}  // namespace nw::web
