// A search's rows on the event stream: "rows" events of a JSON array each, rather than one event
// a row, so that a page keeps up with ten thousand answers. An event leaves once kMaxRows rows
// wait, and no row waits longer than kMaxWait; a "progress" event with the rows sent so far
// follows each one. Runs on the server's thread only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "event_hub.h"

namespace nw::web {

// Runs `task` once on the server's thread, `delay` from now.
using RunLater = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

class RowEvents {
 public:
  static constexpr std::size_t kMaxRows = 500;
  static constexpr std::chrono::milliseconds kMaxWait{50};

  // Without `later`, every Add sends at once.
  RowEvents(EventHub& events, RunLater later);

  // A new search: counting starts again.
  void Start();
  // Rows as JSON objects, one line each.
  void Add(const std::vector<std::string>& rows);
  // Sends the rows that wait (before the search's warnings and end).
  void Flush();

 private:
  EventHub& events_;
  RunLater later_;
  std::string waiting_;  // the rows that wait, comma-separated
  std::size_t waitingRows_ = 0;
  std::size_t sent_ = 0;
  bool timerSet_ = false;
};

}  // namespace nw::web
