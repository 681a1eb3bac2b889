/*
 * Runs each public session call as one exchange on the caller's thread. Every call first takes the
 * segment lock, either waiting for it or refusing at once (whenBusy); set, apply and backup then
 * also take the host-wide run lock before anything is sent. Search, read and reset go through
 * Impl::Run: it starts the exchange on the shared ExchangeContext and drains the TaskQueue until
 * the context is idle, so every callback runs on the calling thread. Apply opens its own
 * BatchExchange and hands it to ApplyPlan. Set and backup are built from apply, and watch repeats
 * searches, taking the segment lock once per round.
 */
#include "segment_session.h"

#include <algorithm>
#include <thread>

#include "backup_entries.h"
#include "exchange_start.h"
#include "host/run_lock.h"
#include "protocol/batch_exchange.h"
#include "protocol/task_queue.h"
#include "segment_lock.h"

namespace nw {
namespace {

// An exchange only ends by silence, a handler or an error; this is a backstop, not a rule.
constexpr std::chrono::hours kNoEnd{24 * 365};
// How often a wait between watch rounds looks at the stop flag.
constexpr std::chrono::milliseconds kStopPoll{20};

// Used wherever the caller gave no stop pointer; being const and false, a call given it only ends
// when its exchange does.
const StopFlag kNeverStop{false};

// Keys both the run lock and, together with the local port, the segment lock, so sessions on the
// same adapter contend for them.
std::string LockName(const SegmentAdapter& a) {
  return a.binding.device.empty() ? a.binding.ip : a.binding.device;
}

// Builds an ending from a code, a platform error (0 when none) and whether silence ended it; for
// example, Ended(kNoAnswer, 0, true) is the silent no-answer ending.
ExchangeEnding Ended(OutcomeCode code, int error = 0, bool silence = false) {
  return {{code, error}, silence};
}

// How the one module of a `set` went, in the words of a single read and write.
ExchangeEnding SetEndingOf(const ModuleReport& m) {
  // Every kind of success, including a dry run's "would change" and an unconfirmed reset, maps to
  // completed. The three unanswered kinds count as silence, and only a socket error carries the
  // module's error number.
  switch (m.outcome) {
    case ApplyOutcome::kSet:
    case ApplyOutcome::kUnchanged:
    case ApplyOutcome::kResetUnconfirmed:
    case ApplyOutcome::kWouldChange:
      return Ended(OutcomeCode::kCompleted);
    case ApplyOutcome::kNoAnswer:
    case ApplyOutcome::kWriteUnanswered:
    case ApplyOutcome::kVerifyUnanswered:
      return Ended(OutcomeCode::kNoAnswer, 0, true);
    case ApplyOutcome::kAmbiguous:
      return Ended(OutcomeCode::kAmbiguous);
    case ApplyOutcome::kReadFailed:
    case ApplyOutcome::kWriteFailed:
    case ApplyOutcome::kVerifyFailed:
      return Ended(OutcomeCode::kFailed);
    case ApplyOutcome::kAddressRefused:
      return Ended(OutcomeCode::kRefused);
    case ApplyOutcome::kStopped:
      return Ended(OutcomeCode::kStopped);
    case ApplyOutcome::kSocketError:
      return Ended(OutcomeCode::kSocketError, m.error);
  }
  // Reached only for a value outside the listed enumerators; such a module counts as failed.
  return Ended(OutcomeCode::kFailed);
}

// The read step of a `set`: completed once a whole configuration came.
ExchangeEnding ReadEndingOf(const ModuleReport& m) {
  // A module whose configuration was read (before is set) passed the read step even if its write
  // or verify later failed; otherwise the read step shares the overall ending, e.g. kNoAnswer
  // before any read.
  if (m.before) return Ended(OutcomeCode::kCompleted);
  return SetEndingOf(m);
}

// The adapter's run lock, waited for as the options say; or why it was not had.
struct HeldRun {
  std::optional<RunLock> lock;
  std::optional<RunLockRefusal> refusal;
};

// First tries without waiting. Only when another run holds the lock and runLockWait is positive is
// the caller told the holder and a second, waiting attempt made; a lock that could not be made at
// all is not retried.
HeldRun TakeRunLock(const SessionOptions& o) {
  const std::string adapter = LockName(o.adapter);
  RunLock lock = RunLock::Take(adapter, std::chrono::milliseconds(0));
  if (lock.state() == RunLock::State::kHeld && o.runLockWait.count() > 0) {
    if (o.waitingForRun) o.waitingForRun(lock.holder());
    lock = RunLock::Take(adapter, o.runLockWait);
  }
  HeldRun run;
  if (lock.state() == RunLock::State::kTaken) {
    // The lock lives in the returned HeldRun, so in Set, Apply and Backup it stays held until the
    // call returns.
    run.lock.emplace(std::move(lock));
  } else {
    // Any state other than taken becomes a refusal: held records whether another run had it, and
    // error and name record why it could not be made.
    run.refusal = RunLockRefusal{adapter, lock.state() == RunLock::State::kHeld, lock.holder(),
                                 lock.error(), lock.name()};
  }
  return run;
}

// A search that ran to its end, with answers or with silence; watch compares such rounds and ends
// on any other outcome except busy.
bool SearchAnswered(const ExchangeEnding& e) {
  return e.outcome.code == OutcomeCode::kCompleted || e.outcome.code == OutcomeCode::kNoAnswer;
}

}  // namespace

// Shared state of one session: the segment lock, the task queue that exchanges post work to, and
// the context bound to the adapter.
class SegmentSession::Impl {
 public:
  // The context posts every task onto queue_, which only Run drains, so exchange callbacks execute
  // on the thread inside Run. queue_ is declared before context_, so it is built first.
  explicit Impl(const SessionOptions& o)
      : options_(o),
        lock_(LockName(o.adapter), o.localPort),
        context_([this](std::function<void()> task) { queue_.Post(std::move(task)); },
                 ExchangeTiming{o.receiveTimeout}) {
    context_.adapter = o.adapter.binding;
    context_.adapterMask = o.adapter.mask;
    context_.adapterMac = o.adapter.mac;
    context_.tap = o.tap;
  }

  // The segment's lock, waited for or only taken when free (SessionOptions::whenBusy).
  std::unique_lock<std::mutex> Take() {
    // TryTake may return a lock that owns nothing; every caller checks owns_lock and reports busy.
    return options_.whenBusy == WhenBusy::kWait ? lock_.Wait() : lock_.TryTake();
  }

  SearchReport Search(const RowsArrived& rows, const ExchangeStarted& started);
  ReadReport Read(const MacAddress& mac);
  ResetReport Reset(const MacAddress& mac);
  ApplyReport Apply(const Plan& plan, const ApplyOptions& options, const ModuleFinished& onModule,
                    const StopFlag& stop);

 private:
  // Starts one exchange with `start` and runs the posted tasks here until it is over: the
  // outcome of the start (kStarted when it ran).
  template <typename Start>
  Outcome Run(Start start, const ExchangeStarted& started = {}) {
    // The ports are stored before every start; if they are rejected, the call ends with
    // kInvalidPort before anything starts.
    if (!StoreCommPorts(context_, options_.devicePort, options_.localPort)) {
      return {OutcomeCode::kInvalidPort};
    }
    const Outcome outcome = start();
    if (outcome.code != OutcomeCode::kStarted) return outcome;
    // Fires only after a successful start, keeping the promise that ExchangeStarted never fires
    // for an exchange that could not start.
    if (started) started();
    // kNoEnd only bounds the wait; the context going idle is what ends it. RunPending then runs
    // tasks still queued, so the final callbacks fill the report before it is returned.
    queue_.RunUntil([this] { return !context_.busy(); }, kNoEnd);
    queue_.RunPending();
    return outcome;
  }

  // Clamps options for a batch: a maxOutstanding of 0 and a requestsPerSecond of 0 or below both
  // become 1, and each attempt waits receiveTimeout.
  BatchSettings Batch() const {
    BatchSettings s;
    s.attemptTimeout = options_.receiveTimeout;
    s.maxOutstanding = std::max<std::size_t>(1, options_.maxOutstanding);
    s.requestsPerSecond = std::max(1, options_.requestsPerSecond);
    return s;
  }

  const SessionOptions options_;
  SegmentLock lock_;
  TaskQueue queue_;
  ExchangeContext context_;
};

// The ending starts as kAborted and stays so if the exchange ran but done never fired. found shows
// each batch to rows, then appends it, so modules keep arrival order, duplicates included.
SearchReport SegmentSession::Impl::Search(const RowsArrived& rows, const ExchangeStarted& started) {
  SearchReport report;
  report.ending = Ended(OutcomeCode::kAborted);
  SearchEvents events;
  events.found = [&](std::vector<FoundModule>&& batch) {
    if (rows) rows(batch);
    for (FoundModule& m : batch) report.modules.push_back(std::move(m));
  };
  events.done = [&](const Outcome& outcome) {
    report.ending = {outcome, SearchEndedInSilence(outcome)};
  };
  const Outcome outcome = Run([&] { return StartSearch(context_, std::move(events)); }, started);
  // A failed start, e.g. kInvalidPort from Run, replaces the ending and is never marked silent.
  if (outcome.code != OutcomeCode::kStarted) report.ending = {outcome, false};
  // Conflicts are computed from whatever arrived, even when the search failed, against the subnet
  // given by the adapter's IP and mask.
  report.subnet = AdapterSubnetOf(options_.adapter.binding.ip, options_.adapter.mask);
  report.conflicts = FindConflicts(report.modules, report.subnet);
  return report;
}

ReadReport SegmentSession::Impl::Read(const MacAddress& mac) {
  ReadReport report;
  report.mac = mac;
  report.ending = Ended(OutcomeCode::kAborted);
  // The callback fills both ending and config; if the start fails, config stays empty and the
  // ending carries the start's code.
  const Outcome started = Run([&] {
    return StartRead(context_, mac, [&report](const ReadResult& r) {
      report.ending = {r.outcome, r.silence};
      report.config = r.config;
    });
  });
  if (started.code != OutcomeCode::kStarted) report.ending = {started, false};
  return report;
}

ResetReport SegmentSession::Impl::Reset(const MacAddress& mac) {
  ResetReport report;
  report.ending = Ended(OutcomeCode::kAborted);
  const Outcome started = Run([&] {
    // confirmed says whether the module answered; the ending can be completed without it.
    return StartReset(context_, mac, [&report](const ResetResult& r) {
      report.ending = {r.outcome, r.silence};
      report.confirmed = r.confirmed;
    });
  });
  if (started.code != OutcomeCode::kStarted) report.ending = {started, false};
  return report;
}

// The checks run in order so that an invalid plan sends nothing: plan problems give refused, a
// zero port gives kInvalidPort, and a socket that cannot open gives bind_error or socket_error.
ApplyReport SegmentSession::Impl::Apply(const Plan& plan, const ApplyOptions& options,
                                        const ModuleFinished& onModule, const StopFlag& stop) {
  ApplyReport report;
  report.problems = CheckPlan(plan);
  if (!report.problems.empty()) {
    report.ending = Ended(OutcomeCode::kRefused);
    return report;
  }
  // The batch path skips StoreCommPorts, so the ports are checked here.
  if (options_.devicePort == 0 || options_.localPort == 0) {
    report.ending = Ended(OutcomeCode::kInvalidPort);
    return report;
  }
  BatchExchange batch({options_.adapter.binding, options_.localPort, options_.devicePort}, Batch());
  if (const auto failure = batch.Open()) {
    const bool bind = failure->step == SocketFailure::Step::kBind;
    report.ending =
        Ended(bind ? OutcomeCode::kBindError : OutcomeCode::kSocketError, failure->error);
    return report;
  }
  report.warnings = PlanWarnings(plan);
  // elapsed covers only ApplyPlan, not the checks or the socket opening.
  const auto began = std::chrono::steady_clock::now();
  ApplyResult result = ApplyPlan(batch, plan, options, onModule, stop);
  report.elapsed = std::chrono::steady_clock::now() - began;
  report.modules = std::move(result.modules);
  report.stats = batch.stats();
  // all_of over an empty vector is true, so a plan with no entries ends completed. A socket error
  // overrides the per-module tally.
  const bool all = std::all_of(report.modules.begin(), report.modules.end(),
                               [](const ModuleReport& m) { return IsSuccess(m.outcome); });
  if (result.socketError != 0) {
    report.ending = Ended(OutcomeCode::kSocketError, result.socketError);
  } else {
    report.ending = Ended(all ? OutcomeCode::kCompleted : OutcomeCode::kFailed);
  }
  return report;
}

// options_ is declared before impl_, so it is already moved in when Impl copies it.
SegmentSession::SegmentSession(SessionOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(options_)) {}

SegmentSession::~SegmentSession() = default;

// held releases the segment lock on return. A busy report has no modules, no conflicts and no
// subnet.
SearchReport SegmentSession::Search(const RowsArrived& rows, const ExchangeStarted& started) {
  const auto held = impl_->Take();
  if (!held.owns_lock()) return {Ended(OutcomeCode::kBusy), {}, {}, std::nullopt};
  return impl_->Search(rows, started);
}

ReadReport SegmentSession::Read(const MacAddress& mac) {
  const auto held = impl_->Take();
  if (!held.owns_lock()) return {Ended(OutcomeCode::kBusy), mac, std::nullopt};
  return impl_->Read(mac);
}

ResetReport SegmentSession::Reset(const MacAddress& mac) {
  const auto held = impl_->Take();
  if (!held.owns_lock()) return {Ended(OutcomeCode::kBusy), false};
  return impl_->Reset(mac);
}

// The entry is checked before any lock, so a bad entry is refused without waiting. Set passes
// kNeverStop, so it cannot be stopped, and every early exit sets both ending and readEnding.
SetReport SegmentSession::Set(const MacAddress& mac, const ConfigChanges& changes) {
  Plan plan;
  plan.entries.push_back(PlanEntry{.mac = mac, .changes = changes});
  SetReport report;
  report.problems = CheckPlan(plan);
  if (!report.problems.empty()) {
    report.ending = report.readEnding = Ended(OutcomeCode::kRefused);
    return report;
  }
  const auto held = impl_->Take();
  if (!held.owns_lock()) {
    report.ending = report.readEnding = Ended(OutcomeCode::kBusy);
    return report;
  }
  const HeldRun run = TakeRunLock(options_);
  if (run.refusal) {
    report.ending = report.readEnding = Ended(OutcomeCode::kBusy);
    report.runLock = run.refusal;
    return report;
  }
  ApplyReport applied = impl_->Apply(plan, {}, {}, kNeverStop);
  // No module report means apply ended before sending, e.g. the socket did not open; that ending
  // goes to both fields.
  if (applied.modules.empty()) {
    report.ending = report.readEnding = applied.ending;
    return report;
  }
  // For example, a module that was read but whose write went unanswered gives an ending of
  // no_answer and a readEnding of completed.
  report.module = std::move(applied.modules.front());
  report.ending = SetEndingOf(*report.module);
  report.readEnding = ReadEndingOf(*report.module);
  return report;
}

// Same order as set: the plan check, then the segment lock, then the run lock. A null stop means
// the run cannot be stopped.
ApplyReport SegmentSession::Apply(const Plan& plan, const ApplyOptions& options,
                                  const ModuleFinished& onModule, const StopFlag* stop) {
  if (const auto problems = CheckPlan(plan); !problems.empty()) {
    ApplyReport report;
    report.problems = problems;
    report.ending = Ended(OutcomeCode::kRefused);
    return report;
  }
  const auto held = impl_->Take();
  if (!held.owns_lock()) {
    ApplyReport report;
    report.ending = Ended(OutcomeCode::kBusy);
    return report;
  }
  const HeldRun run = TakeRunLock(options_);
  if (run.refusal) {
    ApplyReport report;
    report.ending = Ended(OutcomeCode::kBusy);
    report.runLock = run.refusal;
    return report;
  }
  return impl_->Apply(plan, options, onModule, stop ? *stop : kNeverStop);
}

// Both locks are held across the search and the reads, so no other call on this segment runs
// between them. Only a completed search proceeds; no_answer ends the backup with that ending.
BackupReport SegmentSession::Backup(const RowsArrived& rows, const ModuleFinished& onModule,
                                    const StopFlag* stop, const ExchangeStarted& searchStarted) {
  BackupReport report;
  const auto held = impl_->Take();
  if (!held.owns_lock()) {
    report.ending = report.searchEnding = Ended(OutcomeCode::kBusy);
    return report;
  }
  const HeldRun run = TakeRunLock(options_);
  if (run.refusal) {
    report.ending = report.searchEnding = Ended(OutcomeCode::kBusy);
    report.runLock = run.refusal;
    return report;
  }
  const SearchReport found = impl_->Search(rows, searchStarted);
  report.searchEnding = found.ending;
  if (found.ending.outcome.code != OutcomeCode::kCompleted) {
    report.ending = found.ending;
    return report;
  }
  // A MAC that answered with two different blocks is two modules: left out and named.
  FoundOnce macs = SortOutMacs(found.modules);
  report.sharedMacs = std::move(macs.shared);
  Plan reads;
  for (const MacAddress& mac : macs.single) reads.entries.push_back(PlanEntry{.mac = mac});
  // The entries carry only MACs and dryRun is set, so each module is read.
  ApplyReport applied = impl_->Apply(reads, {.dryRun = true}, onModule, stop ? *stop : kNeverStop);
  report.modules = std::move(applied.modules);
  // The backup is complete only if at least one module was read, no MAC was shared and every
  // module gave a backup entry. A module without an entry is left out of entries and makes the
  // backup fail.
  bool all = !report.modules.empty() && report.sharedMacs.empty();
  for (const ModuleReport& m : report.modules) {
    const std::optional<BackupEntry> b = BackupEntryOf(m, options_.codePage);
    if (!b) {
      all = false;
      continue;
    }
    for (PlanField f : b->blockOnly) report.blockOnly.emplace_back(m.mac, f);
    report.entries.push_back(b->entry);
  }
  report.codePage = options_.codePage;
  report.warnings = RecordedWarnings(report.entries);
  // The apply's own ending surfaces only when it produced no module reports; otherwise the tally
  // decides.
  if (applied.ending.outcome.code != OutcomeCode::kCompleted && report.modules.empty()) {
    report.ending = applied.ending;
  } else {
    report.ending = Ended(all ? OutcomeCode::kCompleted : OutcomeCode::kFailed);
  }
  return report;
}

// Each round holds the segment lock only for its search and releases it before onRound and the
// interval, so other calls can run between rounds.
WatchReport SegmentSession::Watch(const WatchOptions& watch, const RoundEnded& onRound,
                                  const StopFlag* stop) {
  const StopFlag& stopped = stop ? *stop : kNeverStop;
  WatchReport report;
  report.ending = Ended(OutcomeCode::kCompleted);
  std::vector<FoundModule> previous;
  // Stop is checked before each round; a stop set during a round lets that round finish and
  // report. With rounds at 0, only a stop or an error ends the loop.
  for (int n = 1; (watch.rounds == 0 || n <= watch.rounds) && !stopped.load(); ++n) {
    WatchRound round;
    round.number = n;
    {
      const auto held = impl_->Take();
      if (!held.owns_lock()) {
        round.ending = Ended(OutcomeCode::kBusy);
      } else {
        const SearchReport found = impl_->Search({}, {});
        round.ending = found.ending;
        if (SearchAnswered(found.ending)) {
          // previous becomes present, which holds each MAC once as CompareRounds requires. A busy
          // round leaves previous alone, so the next round compares against the last answered one.
          round.changes = CompareRounds(previous, found.modules);
          previous = round.changes.present;
        }
      }
    }
    if (onRound) onRound(round);
    report.rounds = n;
    const OutcomeCode code = round.ending.outcome.code;
    // Busy rounds continue the watch; any ending other than completed or no_answer ends it.
    if (!SearchAnswered(round.ending) && code != OutcomeCode::kBusy) {
      report.ending = round.ending;  // the socket failed: later rounds would fail alike
      return report;
    }
    // After the last counted round, the watch ends without waiting out the interval.
    if (watch.rounds != 0 && n == watch.rounds) break;
    // The interval runs from the end of a round. Sleeps last at most kStopPoll and never past
    // until; e.g. 5000 ms is about 250 sleeps of 20 ms.
    const auto until = std::chrono::steady_clock::now() + watch.interval;
    while (!stopped.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          kStopPoll, until - std::chrono::steady_clock::now()));
    }
  }
  // Reached by stop or by the rounds running out; the ending stays completed.
  return report;
}

}  // namespace nw
