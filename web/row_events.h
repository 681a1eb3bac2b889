// A search's rows on the event stream: "rows" events of a JSON array each, rather than one event
// a row, so that a page keeps up with ten thousand answers. An event leaves (into the search's
// EventQueue) once kMaxRows rows wait, and no row waits longer than kMaxWait; a "progress" event
// with the rows sent so far follows each one. Runs on the server's thread only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "event_queue.h"

namespace nw::web {

class RowEvents {
 public:
  static constexpr std::size_t kMaxRows = 500;
  static constexpr std::chrono::milliseconds kMaxWait{50};

  // Without `later`, every Add sends at once.
  RowEvents(EventQueue& events, RunLater later);

  // A new search: counting starts again.
  void Start();
  // Rows as JSON objects, one line each.
  void Add(const std::vector<std::string>& rows);
  // Sends the rows that wait (before the search's warnings and end).
  void Flush();
  // The search's warnings (JSON objects, one line each) after the rows that wait: "warnings"
  // events of up to kMaxRows each.
  void AddWarnings(const std::vector<std::string>& warnings);

 private:
  EventQueue& events_;
  RunLater later_;
  std::string waiting_;  // the rows that wait, comma-separated
  std::size_t waitingRows_ = 0;
  std::size_t sent_ = 0;
  bool timerSet_ = false;
};

}  // namespace nw::web
