/*
 * Batches search rows into "rows" events on an EventQueue. Add appends rows to a comma-separated
 * buffer and sends at once whenever kMaxRows wait. Otherwise it arms one RunLater timer, so the
 * rest go out within kMaxWait. Flush publishes the batch, followed by a "progress" event with the
 * running count, which Start resets.
 */
#include "row_events.h"

namespace nw::web {

RowEvents::RowEvents(EventQueue& events, RunLater later)
    : events_(events), later_(std::move(later)) {}

void RowEvents::Start() {
  waiting_.clear();
  waitingRows_ = 0;
  sent_ = 0;
}

void RowEvents::Add(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    if (waitingRows_ > 0) waiting_ += ',';
    waiting_ += row;
    if (++waitingRows_ == kMaxRows) Flush();
  }
  if (waitingRows_ == 0) return;
  if (!later_) return Flush();
  // Only one timer is armed at a time; rows added meanwhile leave with it.
  if (timerSet_) return;
  timerSet_ = true;
  later_(kMaxWait, [this] {
    timerSet_ = false;
    Flush();
  });
}

void RowEvents::Flush() {
  if (waitingRows_ == 0) return;
  events_.Publish("rows", "[" + waiting_ + "]");
  sent_ += waitingRows_;
  waiting_.clear();
  waitingRows_ = 0;
  events_.Publish("progress", R"({"operation":"search","found":)" + std::to_string(sent_) + "}");
}

void RowEvents::AddWarnings(const std::vector<std::string>& warnings) {
  // Waiting rows go out first, so the warnings follow every row.
  Flush();
  for (std::size_t at = 0; at < warnings.size(); at += kMaxRows) {
    std::string chunk = "[";
    for (std::size_t i = at; i < warnings.size() && i < at + kMaxRows; ++i) {
      if (i > at) chunk += ',';
      chunk += warnings[i];
    }
    events_.Publish("warnings", chunk + "]");
  }
}

}  // namespace nw::web
