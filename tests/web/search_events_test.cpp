// A search's events leave through an EventQueue: each is handed to the streams once every stream
// has written the one before, so a stream never holds more than one of them unsent, and a flood
// of warnings goes out as "warnings" events of up to RowEvents::kMaxRows, in order, after the
// rows and before the end. Streams here write only when the test says; the server's loop is the
// test's list of tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "event_queue.h"
#include "recorded_events.h"
#include "row_events.h"

namespace nw::webtest {
namespace {

using web::EventHub;
using web::EventQueue;
using web::RowEvents;

// A stream as the server keeps one: frames wait until written, and one further behind than
// `limit` bytes is dropped.
class SlowStream : public web::EventSink {
 public:
  explicit SlowStream(std::size_t limit) : limit_(limit) {}

  bool Push(std::shared_ptr<const std::string> frame) override {
    if (dropped) return false;
    if (heldBytes_ + frame->size() > limit_) {
      dropped = true;
      held_.clear();
      return false;
    }
    heldBytes_ += frame->size();
    held_.push_back(std::move(frame));
    mostHeld = std::max(mostHeld, held_.size());
    return true;
  }

  // Writes what waits: the frames reach `written` and the stream lets go of them.
  bool WriteAll() {
    if (held_.empty()) return false;
    for (const auto& frame : held_) written.Push(frame);
    held_.clear();
    heldBytes_ = 0;
    return true;
  }

  RecordedEvents written;
  std::size_t mostHeld = 0;
  bool dropped = false;

 private:
  std::size_t limit_;
  std::vector<std::shared_ptr<const std::string>> held_;
  std::size_t heldBytes_ = 0;
};

// The server's loop: tasks run when the test turns it.
struct Loop {
  web::RunLater later() {
    return [this](std::chrono::milliseconds, std::function<void()> task) {
      tasks.push_back(std::move(task));
    };
  }
  void RunTasks() {
    while (!tasks.empty()) {
      auto due = std::move(tasks);
      tasks.clear();
      for (auto& task : due) task();
    }
  }
  // Tasks and writes until nothing moves.
  void Settle(const std::vector<std::shared_ptr<SlowStream>>& streams) {
    for (bool moved = true; moved;) {
      RunTasks();
      moved = false;
      for (const auto& s : streams) moved = s->WriteAll() || moved;
    }
  }
  std::vector<std::function<void()>> tasks;
};

std::vector<std::string> Warnings(std::size_t count, std::size_t padding = 0) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back(R"({"n":)" + std::to_string(i) + R"(,"note":")" + std::string(padding, 'x') +
                    R"("})");
  }
  return lines;
}

// Every warning once, in order, in events of the given sizes, then the end.
void ExpectWarningsThenEnd(const RecordedEvents& events, const std::vector<std::size_t>& sizes,
                           const std::string& what) {
  std::vector<std::size_t> chunks;
  std::size_t next = 0;
  for (std::size_t i = 0; i < events.events.size(); ++i) {
    const RecordedEvent& e = events.events[i];
    if (e.name == "end") {
      EXPECT_EQ(i + 1, events.events.size()) << what << ": the end comes last";
      continue;
    }
    if (e.name != "warnings") continue;
    chunks.push_back(e.data.size());
    for (const auto& w : e.data) EXPECT_EQ(w["n"], next++) << what;
  }
  EXPECT_EQ(chunks, sizes) << what;
  ASSERT_FALSE(events.events.empty()) << what;
  EXPECT_EQ(events.events.back().name, "end") << what;
}

TEST(SearchEventsTest, WarningsLeaveInChunksOneWrittenAfterAnother) {
  const std::size_t max = RowEvents::kMaxRows;
  const struct {
    std::size_t warnings;
    std::vector<std::size_t> chunks;
  } cases[] = {
      {0, {}}, {1, {1}}, {max, {max}}, {max + 1, {max, 1}}, {2 * max + 234, {max, max, 234}},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.warnings) + " warnings";
    EventHub hub;
    Loop loop;
    EventQueue queue(hub, loop.later());
    RowEvents rows(queue, loop.later());
    const auto stream = std::make_shared<SlowStream>(1 << 20);
    hub.Subscribe(stream);
    queue.Publish("start", "{}");
    rows.Start();
    rows.Add({R"({"row":1})", R"({"row":2})"});
    rows.AddWarnings(Warnings(c.warnings));
    queue.Publish("end", "{}");
    loop.Settle({stream});
    EXPECT_EQ(stream->mostHeld, 1u) << what << ": one event unwritten at a time";
    EXPECT_EQ(queue.waiting(), 0u) << what;
    const auto& events = stream->written.events;
    ASSERT_GE(events.size(), 3u) << what;
    EXPECT_EQ(events[0].name, "start") << what;
    EXPECT_EQ(events[1].name, "rows") << what << ": the rows that waited go first";
    EXPECT_EQ(events[2].name, "progress") << what;
    ExpectWarningsThenEnd(stream->written, c.chunks, what);
  }
}

// Ten thousand warnings of 200 bytes are 2 MB: more than a stream's queue takes at once.
TEST(SearchEventsTest, AFloodOfWarningsDoesNotOverrunAStreamsQueue) {
  const std::size_t limit = 256 << 10;
  const auto warnings = Warnings(10000, 200);
  std::size_t total = 0;
  for (const auto& w : warnings) total += w.size();
  ASSERT_GT(total, 4 * limit) << "the flood must be larger than the queue";

  for (const bool paced : {false, true}) {
    EventHub hub;
    Loop loop;
    EventQueue queue(hub, paced ? loop.later() : nullptr);
    RowEvents rows(queue, loop.later());
    const auto stream = std::make_shared<SlowStream>(limit);
    hub.Subscribe(stream);
    rows.Start();
    rows.AddWarnings(warnings);
    queue.Publish("end", "{}");
    loop.Settle({stream});
    if (!paced) {
      EXPECT_TRUE(stream->dropped) << "all at once, the warnings overrun the queue";
      continue;
    }
    EXPECT_FALSE(stream->dropped);
    EXPECT_EQ(hub.streams(), 1u);
    ExpectWarningsThenEnd(stream->written, {500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
                                            500, 500, 500, 500, 500, 500, 500, 500, 500, 500},
                          "10000 warnings");
  }
}

TEST(SearchEventsTest, TheNextEventWaitsForEveryStream) {
  EventHub hub;
  Loop loop;
  EventQueue queue(hub, loop.later());
  const auto fast = std::make_shared<SlowStream>(1 << 20);
  const auto slow = std::make_shared<SlowStream>(1 << 20);
  hub.Subscribe(fast);
  hub.Subscribe(slow);
  for (const char* name : {"a", "b", "c"}) queue.Publish(name, "{}");
  fast->WriteAll();
  loop.RunTasks();
  EXPECT_EQ(queue.waiting(), 2u) << "the slow stream has not written the first yet";
  EXPECT_EQ(fast->written.events.size(), 1u);
  slow->WriteAll();
  loop.RunTasks();
  EXPECT_EQ(queue.waiting(), 1u);
  loop.Settle({fast, slow});
  for (const auto& s : {fast, slow}) {
    ASSERT_EQ(s->written.events.size(), 3u);
    EXPECT_EQ(s->written.events[2].name, "c");
  }
}

TEST(SearchEventsTest, StreamsGoneOrDroppedHoldNothingUp) {
  EventHub hub;
  Loop loop;
  EventQueue queue(hub, loop.later());
  auto leaving = std::make_shared<SlowStream>(1 << 20);
  const auto tiny = std::make_shared<SlowStream>(8);  // drops the first frame it is given
  const auto staying = std::make_shared<SlowStream>(1 << 20);
  hub.Subscribe(leaving);
  hub.Subscribe(tiny);
  hub.Subscribe(staying);
  queue.Publish("a", "{}");
  queue.Publish("b", "{}");
  leaving.reset();  // the connection closed with the frame unwritten
  EXPECT_TRUE(tiny->dropped);
  loop.Settle({staying});
  EXPECT_EQ(queue.waiting(), 0u);
  EXPECT_EQ(staying->written.events.size(), 2u);
}

TEST(SearchEventsTest, AFrameWrittenAfterTheQueueIsGoneDoesNothing) {
  EventHub hub;
  Loop loop;
  const auto stream = std::make_shared<SlowStream>(1 << 20);
  hub.Subscribe(stream);
  {
    EventQueue queue(hub, loop.later());
    queue.Publish("a", "{}");
    queue.Publish("b", "{}");
  }
  stream->WriteAll();
  EXPECT_TRUE(loop.tasks.empty()) << "nothing scheduled for a queue that is gone";
  EXPECT_EQ(stream->written.events.size(), 1u);
}

}  // namespace
}  // namespace nw::webtest
