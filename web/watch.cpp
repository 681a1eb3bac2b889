/*
 * Runs the session's watch on its own thread while an interval is set, and turns each round into a
 * "watch" event. Each Run has a stop flag and an ended flag; a stopped thread may go on until the
 * session's watch sees its flag, so runs_ can hold several, and JoinEnded reaps finished ones or,
 * from Stop, waits for all. Round events go through service_.Post and are published only while
 * their generation is still current.
 */
#include "watch.h"

#include <chrono>

#include "report/result_json.h"

namespace nw::web {
namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(20);

// Sleeps for `interval` unless `stop` is set first; false when it was.
bool Sleep(std::chrono::milliseconds interval, const StopFlag& stop) {
  // The flag is checked every 20 ms, so a stop is seen within about that long.
  const auto until = std::chrono::steady_clock::now() + interval;
  while (!stop.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kStopPoll);
  }
  return !stop.load();
}

bool Answered(const WatchRound& round) {
  const OutcomeCode code = round.ending.outcome.code;
  return code == OutcomeCode::kCompleted || code == OutcomeCode::kNoAnswer;
}

}  // namespace

Watch::Watch(ModuleService& service, EventHub& events, std::chrono::milliseconds second)
    : service_(service), events_(events), second_(second) {}

Watch::~Watch() { Stop(); }

bool Watch::Set(int seconds) {
  if (seconds != 0 && seconds < kShortestSeconds) return false;
  for (auto& run : runs_) run->stop = true;
  // Only threads that already ended are joined, so Set never waits for a round in progress;
  // stopped ones stay in runs_ until they end.
  JoinEnded(false);
  seconds_ = seconds;
  ++generation_;
  if (seconds_ != 0) Start();
  events_.Publish("watch", Json{{"on", seconds_ != 0}, {"interval_s", seconds_}}.dump());
  return true;
}

void Watch::Stop() {
  seconds_ = 0;
  ++generation_;
  for (auto& run : runs_) run->stop = true;
  JoinEnded(true);
}

void Watch::Start() {
  auto run = std::make_unique<Run>();
  Run& started = *run;
  // seconds and generation are copied so the run keeps the values it started with; `started`
  // points at the heap-held Run, which stays put while runs_ grows.
  run->thread = std::thread([this, &started, seconds = seconds_, generation = generation_] {
    Rounds(started, seconds, generation);
    started.ended = true;
  });
  runs_.push_back(std::move(run));
}

void Watch::Rounds(Run& run, int seconds, unsigned generation) {
  // e.g. 60 with the default second gives 60000 ms; with a test second of 1 ms, 60 ms.
  const std::chrono::milliseconds interval = seconds * second_;
  if (!Sleep(interval, run.stop)) return;
  const CodePage page = service_.codePage();
  const auto onRound = [this, page, seconds, generation](const WatchRound& round) {
    if (round.ending.outcome.code == OutcomeCode::kBusy) return;  // another exchange ran
    Json event = {{"on", true}, {"interval_s", seconds}, {"answered", Answered(round)}};
    event.update(WatchRoundJson(round, page));
    service_.Post([this, generation, line = JsonLine(event)] {
      if (generation == generation_) events_.Publish("watch", line);
    });
  };
  service_.session().Watch({interval, 0}, onRound, &run.stop);
}

void Watch::JoinEnded(bool all) {
  std::erase_if(runs_, [all](const std::unique_ptr<Run>& run) {
    if (!all && !run->ended.load()) return false;
    if (run->thread.joinable()) run->thread.join();
    return true;
  });
}

}  // namespace nw::web
