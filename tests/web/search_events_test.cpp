// A search's events leave through an EventQueue: each is handed to the hub once the fastest
// stream has written the one before, so a flood of warnings waits in the queue and goes out as
// "warnings" events of up to RowEvents::kMaxRows, in order, after the rows and before the end.
// The hub keeps each frame once; every stream writes from its own place, so a stalled one falls
// behind alone until it is dropped past its bound. Streams here write only when the test says;
// the server's loop is the test's list of tasks, on a clock of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "event_queue.h"
#include "recorded_events.h"
#include "row_events.h"

namespace nw::webtest {
namespace {

using namespace std::chrono_literals;
using web::EventHub;
using web::EventQueue;
using web::RowEvents;

// A stream as the server keeps one: it writes the hub's frames when the test says, and one
// further behind than `limit` bytes is dropped.
class SlowStream : public web::EventSink {
 public:
  SlowStream(EventHub& hub, std::size_t limit) : hub_(hub), limit_(limit) {}

  bool Notify(std::size_t behind) override {
    if (dropped) return false;
    if (behind > limit_) {
      dropped = true;
      droppedBehind = behind;
      return false;
    }
    mostBehind = std::max(mostBehind, behind);
    mostHeldFrames = std::max(mostHeldFrames, hub_.heldFrames());
    mostHeldBytes = std::max(mostHeldBytes, hub_.heldBytes());
    return true;
  }

  // Writes what waits for it: the frames reach `written` and the hub moves its place on.
  bool WriteAll() {
    bool any = false;
    while (const auto frame = hub_.Next(*this)) {
      written.Record(*frame);
      hub_.Written(*this);
      any = true;
    }
    return any;
  }

  RecordedEvents written;
  std::size_t mostBehind = 0;      // the most it was behind and still kept
  std::size_t droppedBehind = 0;   // how far behind it was when dropped
  std::size_t mostHeldFrames = 0;  // the most frames the hub held, seen from here
  std::size_t mostHeldBytes = 0;
  bool dropped = false;

 private:
  EventHub& hub_;
  std::size_t limit_;
};

// The server's loop: tasks run when the test turns it, in the order they fall due on the loop's
// own clock, which moves to each task's time as it runs.
struct Loop {
  web::RunLater later() {
    return [this](std::chrono::milliseconds delay, std::function<void()> task) {
      tasks.push_back({now + delay, std::move(task)});
    };
  }
  void RunTasks() {
    while (!tasks.empty()) {
      const auto first = std::min_element(
          tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.due < b.due; });
      Task task = std::move(*first);
      tasks.erase(first);
      now = std::max(now, task.due);
      task.run();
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
  struct Task {
    std::chrono::milliseconds due;
    std::function<void()> run;
  };
  std::vector<Task> tasks;
  std::chrono::milliseconds now{0};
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
    const auto stream = std::make_shared<SlowStream>(hub, 1 << 20);
    hub.Subscribe(stream);
    queue.Publish("start", "{}");
    rows.Start();
    rows.Add({R"({"row":1})", R"({"row":2})"});
    rows.AddWarnings(Warnings(c.warnings));
    queue.Publish("end", "{}");
    loop.Settle({stream});
    EXPECT_EQ(stream->mostHeldFrames, 1u) << what << ": one event unwritten at a time";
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
    const auto stream = std::make_shared<SlowStream>(hub, limit);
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

TEST(SearchEventsTest, TheNextEventLeavesOnceAStreamWroteTheOneBefore) {
  EventHub hub;
  Loop loop;
  EventQueue queue(hub, loop.later());
  const auto fast = std::make_shared<SlowStream>(hub, 1 << 20);
  const auto slow = std::make_shared<SlowStream>(hub, 1 << 20);
  hub.Subscribe(fast);
  hub.Subscribe(slow);
  for (const char* name : {"a", "b", "c"}) queue.Publish(name, "{}");
  EXPECT_EQ(queue.waiting(), 2u) << "nothing written yet: only the first has left";
  fast->WriteAll();
  loop.RunTasks();
  EXPECT_EQ(queue.waiting(), 1u) << "the fast stream wrote the first: the second left";
  loop.Settle({fast});
  EXPECT_EQ(queue.waiting(), 0u) << "the slow stream held nothing up";
  EXPECT_EQ(fast->written.events.size(), 3u);
  EXPECT_TRUE(slow->written.events.empty());
  EXPECT_EQ(hub.heldFrames(), 3u) << "kept for the slow stream";
  slow->WriteAll();
  EXPECT_EQ(hub.heldFrames(), 0u) << "written by all: let go";
  for (const auto& s : {fast, slow}) {
    ASSERT_EQ(s->written.events.size(), 3u);
    EXPECT_EQ(s->written.events[0].name, "a");
    EXPECT_EQ(s->written.events[1].name, "b");
    EXPECT_EQ(s->written.events[2].name, "c");
  }
}

// One stream never reads: the other gets the whole search at once on the loop's clock, and the
// stalled one is dropped once more than its bound waits for it, never before.
TEST(SearchEventsTest, AStalledStreamFallsBehindAloneAndIsDroppedPastItsBound) {
  const std::size_t limit = 256 << 10;
  const auto warnings = Warnings(10000, 200);
  EventHub hub;
  Loop loop;
  EventQueue queue(hub, loop.later());
  RowEvents rows(queue, loop.later());
  const auto stalled = std::make_shared<SlowStream>(hub, limit);
  const auto reading = std::make_shared<SlowStream>(hub, limit);
  hub.Subscribe(stalled);
  hub.Subscribe(reading);
  queue.Publish("start", "{}");
  rows.Start();
  rows.Add({R"({"row":1})", R"({"row":2})"});
  rows.AddWarnings(warnings);
  queue.Publish("end", "{}");
  loop.Settle({reading});

  EXPECT_LT(loop.now, 1s) << "no event waited on the stalled stream (writes time out after 30 s)";
  EXPECT_FALSE(reading->dropped);
  ASSERT_FALSE(reading->written.events.empty());
  EXPECT_EQ(reading->written.events[0].name, "start");
  ExpectWarningsThenEnd(reading->written, std::vector<std::size_t>(20, 500),
                        "beside a stalled one");
  EXPECT_EQ(queue.waiting(), 0u);

  EXPECT_TRUE(stalled->dropped);
  EXPECT_GT(stalled->droppedBehind, limit) << "dropped only past its bound";
  const std::size_t largestFrame = 500 * (warnings.back().size() + 1) + 64;
  EXPECT_GT(stalled->mostBehind + largestFrame, limit) << "kept until the frame that passed it";
  EXPECT_EQ(hub.streams(), 1u);
  EXPECT_LE(reading->mostHeldBytes, limit + largestFrame)
      << "the hub never held more than the stalled stream's bound and one frame";
  EXPECT_EQ(hub.heldFrames(), 0u) << "the reading stream wrote everything: nothing kept";
}

// Streams that have written nothing hold the same frames: each kept once, not once a stream.
TEST(SearchEventsTest, FramesAreKeptOnceWhateverTheNumberOfStreams) {
  for (const std::size_t count : {1u, 4u}) {
    const std::string what = std::to_string(count) + " streams";
    EventHub hub;
    std::vector<std::shared_ptr<SlowStream>> streams;
    for (std::size_t i = 0; i < count; ++i) {
      streams.push_back(std::make_shared<SlowStream>(hub, 1 << 20));
      hub.Subscribe(streams.back());
    }
    const std::string json = R"({"note":")" + std::string(1000, 'x') + R"("})";
    const std::size_t frameBytes = EventHub::Frame("e", json).size();
    for (int i = 0; i < 10; ++i) hub.Publish("e", json);
    EXPECT_EQ(hub.heldFrames(), 10u) << what;
    EXPECT_EQ(hub.heldBytes(), 10 * frameBytes) << what;
    for (const auto& s : streams) {
      EXPECT_EQ(s->mostBehind, 10 * frameBytes) << what << ": its own unwritten bytes";
      EXPECT_EQ(hub.Next(*s).get(), hub.Next(*streams.front()).get()) << what << ": one frame";
    }
    streams.front()->WriteAll();
    EXPECT_EQ(hub.heldBytes(), count == 1 ? 0 : 10 * frameBytes) << what;
    for (const auto& s : streams) s->WriteAll();
    EXPECT_EQ(hub.heldBytes(), 0u) << what;
    for (const auto& s : streams) EXPECT_EQ(s->written.events.size(), 10u) << what;
  }
}

TEST(SearchEventsTest, StreamsGoneOrDroppedHoldNothingUp) {
  EventHub hub;
  Loop loop;
  EventQueue queue(hub, loop.later());
  auto leaving = std::make_shared<SlowStream>(hub, 1 << 20);
  const auto tiny = std::make_shared<SlowStream>(hub, 8);  // drops the first frame it is given
  const auto staying = std::make_shared<SlowStream>(hub, 1 << 20);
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
  EXPECT_EQ(hub.streams(), 1u) << "the gone and the dropped are forgotten";
  EXPECT_EQ(hub.heldFrames(), 0u) << "nothing kept for them";
}

TEST(SearchEventsTest, AFrameWrittenAfterTheQueueIsGoneDoesNothing) {
  EventHub hub;
  Loop loop;
  const auto stream = std::make_shared<SlowStream>(hub, 1 << 20);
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
