// A search's rows leave in "rows" events: at most RowEvents::kMaxRows a event, none waiting
// longer than the timer, each followed by the count sent so far; a flush sends the rest before
// the search's end. The timer is the test's: it fires when the test says.
#include "row_events.h"

#include <gtest/gtest.h>

#include <functional>

#include "recorded_events.h"

namespace nw::webtest {
namespace {

using web::RowEvents;

std::vector<std::string> Rows(std::size_t from, std::size_t count) {
  std::vector<std::string> rows;
  for (std::size_t i = from; i < from + count; ++i)
    rows.push_back(R"({"n":)" + std::to_string(i) + "}");
  return rows;
}

// What a step does: rows arriving, the timer firing, or the search ending.
struct Step {
  enum { kRows, kTimer, kFlush } what;
  std::size_t count = 0;  // rows arriving
};

TEST(RowEventsTest, RowsLeaveInBatchesInTheirOrder) {
  const std::size_t max = RowEvents::kMaxRows;
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::size_t> batches;  // rows per "rows" event, in order
  } cases[] = {
      {"a few rows wait for the timer",
       {{Step::kRows, 3}, {Step::kRows, 2}, {Step::kTimer, 0}},
       {5}},
      {"nothing leaves before the timer or the end", {{Step::kRows, 3}}, {}},
      {"a full batch leaves at once", {{Step::kRows, max + 1}}, {max}},
      {"the end sends what waits", {{Step::kRows, max + 7}, {Step::kFlush, 0}}, {max, 7}},
      {"batches across arrivals",
       {{Step::kRows, max - 1},
        {Step::kRows, 2},
        {Step::kTimer, 0},
        {Step::kRows, 4},
        {Step::kFlush, 0}},
       {max, 1, 4}},
      {"a timer after the end sends nothing twice",
       {{Step::kRows, 2}, {Step::kFlush, 0}, {Step::kTimer, 0}},
       {2}},
      {"no rows, no events", {{Step::kFlush, 0}, {Step::kTimer, 0}}, {}},
  };
  for (const auto& c : cases) {
    web::EventHub hub;
    web::EventQueue queue(hub, nullptr);  // unpaced: this test is about the rows' batches
    const auto stream = std::make_shared<RecordedEvents>(&hub);
    hub.Subscribe(stream);
    std::vector<std::function<void()>> timers;
    RowEvents rows(queue, [&timers](std::chrono::milliseconds wait, std::function<void()> task) {
      EXPECT_EQ(wait, RowEvents::kMaxWait);
      timers.push_back(std::move(task));
    });
    rows.Start();
    std::size_t added = 0;
    for (const Step& s : c.steps) {
      if (s.what == Step::kRows) {
        rows.Add(Rows(added, s.count));
        added += s.count;
      } else if (s.what == Step::kFlush) {
        rows.Flush();
      } else {
        auto due = std::move(timers);
        timers.clear();
        for (auto& task : due) task();
      }
    }
    std::vector<std::size_t> batches;
    std::size_t next = 0;  // every row once, in the order it arrived
    std::size_t sent = 0;
    for (const RecordedEvent& e : stream->events) {
      if (e.name == "rows") {
        batches.push_back(e.data.size());
        for (const auto& row : e.data) EXPECT_EQ(row["n"], next++) << c.what;
        sent += e.data.size();
      } else {
        ASSERT_EQ(e.name, "progress") << c.what;
        EXPECT_EQ(e.data["found"], sent) << c.what << ": the count sent so far";
      }
    }
    EXPECT_EQ(batches, c.batches) << c.what;
    EXPECT_LE(timers.size(), 1u) << c.what << ": one timer at a time";
  }
}

TEST(RowEventsTest, ANewSearchCountsFromZero) {
  web::EventHub hub;
  web::EventQueue queue(hub, nullptr);
  const auto stream = std::make_shared<RecordedEvents>(&hub);
  hub.Subscribe(stream);
  RowEvents rows(queue, nullptr);  // no timer: every arrival leaves at once
  rows.Start();
  rows.Add(Rows(0, 3));
  rows.Start();
  rows.Add(Rows(0, 2));
  const auto progress = stream->Named("progress");
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0]["found"], 3);
  EXPECT_EQ(progress[1]["found"], 2);
}

}  // namespace
}  // namespace nw::webtest
