// The session every front end calls: one network segment (an adapter and the two communication
// ports) and the operations on the modules found there. Typed values in, typed results out; no
// sentence, no control, no JSON.
//
// Every call blocks the calling thread until its exchange is over. Whatever a call reports while
// it runs (rows as they arrive, modules as they end, watch rounds) is called on that same thread,
// in order. One exchange at a time per adapter and local port in this process: a call made while
// another runs on the same adapter and port waits for it, or ends at once with the outcome `busy`
// (SessionOptions::whenBusy). A session may be shared by several threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_selection.h"
#include "addressed_commands.h"
#include "apply_plan.h"
#include "backup_entries.h"
#include "config_changes.h"
#include "conflicts.h"
#include "outcome.h"
#include "plan.h"
#include "protocol/codepage.h"
#include "protocol/defaults.h"
#include "search.h"
#include "watch_rounds.h"

namespace nw {

enum class WhenBusy : std::uint8_t {
  kWait,    // a call waits until the exchange before it on the same adapter and port is over
  kRefuse,  // a call ends at once with the outcome `busy`
};

struct SessionOptions {
  SegmentAdapter adapter;
  std::uint16_t localPort = kDefaultLocalPort;    // 1-65535: the tool's own port
  std::uint16_t devicePort = kDefaultDevicePort;  // 1-65535: the modules' port
  std::chrono::milliseconds receiveTimeout = kDefaultReceiveTimeout;
  std::size_t maxOutstanding = kDefaultMaxOutstanding;  // requests in flight at most (plans)
  int requestsPerSecond = kDefaultRequestsPerSecond;    // sending rate at most (plans)
  CodePage codePage = CodePage::kWindows1252;           // module names' bytes
  WhenBusy whenBusy = WhenBusy::kWait;
  // How long set, apply and backup wait for another run (another process included) that holds
  // the adapter's run lock; `waitingForRun` is told the holder's process id (0: not known) when
  // they start to wait.
  std::chrono::milliseconds runLockWait = kDefaultRunLockWait;
  std::function<void(long holder)> waitingForRun;
  // Sees every datagram sent or received, on the worker thread (troubleshooting output).
  DatagramTap tap;
};

// The stop flag of a long call (apply, backup, watch): set it from any thread (a signal handler
// included); the call ends within about 20 ms, reporting what was in flight.
using StopFlag = std::atomic<bool>;

// Set, apply and backup write through the adapter: one run at a time per adapter on this host,
// whatever its local port (host/run_lock.h). Why a call did not get the run lock; its ending is
// `busy` and nothing was sent.
struct RunLockRefusal {
  std::string adapter;  // the adapter's device name, or its address
  bool held = true;     // another run held it for the whole wait; false: it could not be made
  long holder = 0;      // the holding run's process id; 0 when not known
  int error = 0;        // the platform's number when it could not be made
  std::string name;     // the lock file or mutex
};

// --- search ---------------------------------------------------------------------------------

struct SearchReport {
  ExchangeEnding ending;             // completed (a module answered), no_answer, or an error
  std::vector<FoundModule> modules;  // every answer in arrival order (a module answering twice
                                     // is there twice)
  std::vector<ModuleConflicts> conflicts;  // one per module, in the same order
  std::optional<AdapterSubnet> subnet;     // the adapter's subnet the conflicts were found with
};

// Called with each batch of answers as they arrive, before the call returns.
using RowsArrived = std::function<void(const std::vector<FoundModule>&)>;
// Called once the request is on its way (never when the exchange could not start).
using ExchangeStarted = std::function<void()>;

// --- read, set, reset -------------------------------------------------------------------------

struct ReadReport {
  ExchangeEnding ending;  // completed with `config`; failed: an answer without a whole block
  MacAddress mac{};
  std::optional<ModuleConfig> config;
};

// `set` is a one-entry plan: checked like a plan line before anything is sent, then read,
// changed in the given fields only, written, checked by its echo and read back.
struct SetReport {
  // completed: written and read back equal (or nothing to change); refused: `problems` says why
  // and nothing was sent; no_answer, failed (read, echo or read-back differ), socket errors.
  ExchangeEnding ending;
  std::vector<PlanProblem> problems;   // the entry's problems (line 0): nothing was sent
  std::optional<ModuleReport> module;  // how the module went, once anything was sent
  // The read step alone (completed once a whole configuration was read).
  ExchangeEnding readEnding;
  std::optional<RunLockRefusal> runLock;  // busy: another run holds the adapter
};

struct ResetReport {
  ExchangeEnding ending;   // completed also when silence followed: a resetting module may not
  bool confirmed = false;  // answer; `confirmed` says whether it did
};

// --- apply, backup ----------------------------------------------------------------------------

struct ApplyReport {
  // completed: every module succeeded (IsSuccess); refused: `problems`, nothing sent; failed:
  // some module did not; socket_error or bind_error: the batch could not be opened (`error`).
  ExchangeEnding ending;
  std::vector<PlanProblem> problems;  // the plan's problems: nothing was sent
  // Values of backup entries that a hand-written plan could not give (PlanWarnings): restored
  // as recorded.
  std::vector<PlanProblem> warnings;
  std::vector<ModuleReport> modules;  // in plan order
  BatchStats stats;
  std::chrono::duration<double> elapsed{};
  std::optional<RunLockRefusal> runLock;  // busy: another run holds the adapter
};

struct BackupReport {
  // completed: every module found was read; failed: some were not (or none answered).
  ExchangeEnding ending;
  ExchangeEnding searchEnding;        // the search that found the modules
  std::vector<ModuleReport> modules;  // each MAC found once, in arrival order: its read
  // The plan that restores the modules read: each module's whole block, read in `codePage`.
  std::vector<PlanEntry> entries;
  CodePage codePage = CodePage::kWindows1252;
  // Fields whose readable value cannot show what the block holds (BackupEntry::blockOnly).
  std::vector<std::pair<MacAddress, PlanField>> blockOnly;
  // States recorded that a hand-written plan could not give; restoring puts them back.
  std::vector<RecordedWarning> warnings;
  // MACs that answered the search with different blocks (two modules, which a write would both
  // reach): neither read nor kept, and the backup is not complete (failed).
  std::vector<SharedMac> sharedMacs;
  std::optional<RunLockRefusal> runLock;  // busy: another run holds the adapter
};

// --- watch ------------------------------------------------------------------------------------

// One round of a watch: a search, compared with the round before it (by MAC). A round whose
// search failed (a socket error) reports no changes: nothing is known to have disappeared.
struct WatchRound {
  int number = 0;  // 1 for the first round
  ExchangeEnding ending;
  RoundChanges changes;  // appeared, disappeared, changed, present (watch_rounds.h)
};

struct WatchOptions {
  std::chrono::milliseconds interval{5000};  // from the end of one round to the next search
  int rounds = 0;                            // 0: until stopped
};

using RoundEnded = std::function<void(const WatchRound&)>;

struct WatchReport {
  ExchangeEnding ending;  // completed when stopped or the rounds ran; the error that ended it
  int rounds = 0;
};

// --- the session ------------------------------------------------------------------------------

class SegmentSession {
 public:
  explicit SegmentSession(SessionOptions options);
  ~SegmentSession();
  SegmentSession(const SegmentSession&) = delete;
  SegmentSession& operator=(const SegmentSession&) = delete;

  const SessionOptions& options() const { return options_; }

  // One broadcast; rows as they arrive, then the conflicts among them.
  SearchReport Search(const RowsArrived& rows = {}, const ExchangeStarted& started = {});
  ReadReport Read(const MacAddress& mac);
  SetReport Set(const MacAddress& mac, const ConfigChanges& changes);
  ResetReport Reset(const MacAddress& mac);
  // The plan checked as a whole first; `onModule` sees each module as it ends.
  ApplyReport Apply(const Plan& plan, const ApplyOptions& options,
                    const ModuleFinished& onModule = {}, const StopFlag* stop = nullptr);
  // A search, then every module found read once.
  BackupReport Backup(const RowsArrived& rows = {}, const ModuleFinished& onModule = {},
                      const StopFlag* stop = nullptr, const ExchangeStarted& searchStarted = {});
  // Searches repeated at an interval until `stop` is set or the rounds ran.
  WatchReport Watch(const WatchOptions& watch, const RoundEnded& onRound,
                    const StopFlag* stop = nullptr);

 private:
  class Impl;
  SessionOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nw
