// `apply PLAN` and `backup FILE`: plans for many modules at once.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "command_support.h"
#include "commands.h"
#include "host/settings_io.h"
#include "output.h"
#include "protocol/codepage.h"
#include "report/plan_file.h"
#include "report/plan_output.h"
#include "report/visible_text.h"
#include "subcommand.h"
#include "text/text_catalogue.h"

namespace nw::cli {
namespace {

// What apply and backup were given.
struct PlanCommands {
  std::string planPath;
  std::string backupPath;
  bool dryRun = false;
  bool reset = false;
  bool json = false;   // --json after the subcommand, as well as before it
  BatchLimits limits;  // requests outstanding and a second at most (hidden: for benchmarks)
};

StopFlag stopRequested{false};
extern "C" void OnStopSignal(int) { stopRequested = true; }

#ifdef _WIN32
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// Ctrl-C, SIGTERM (timeout, systemd) and SIGHUP (the terminal went away) stop the run within
// moments: nothing more is sent, what is in flight ends, each module ends as it stands and the
// summary is still printed. A closed output pipe stops it the same way: SIGPIPE is ignored and the
// failed write is seen in Line.
class StopSignals {
 public:
  StopSignals() {
    for (int s : kStopSignals) previous_.push_back(std::signal(s, OnStopSignal));
#ifndef _WIN32
    previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
#endif
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < previous_.size(); ++i) std::signal(kStopSignals[i], previous_[i]);
#ifndef _WIN32
    std::signal(SIGPIPE, previousPipe_);
#endif
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::vector<void (*)(int)> previous_;
  void (*previousPipe_)(int) = nullptr;
};

// One line on stdout, at once. A line that cannot be written (the reader has gone, a full disk)
// stops the run; the error is reported once at the end, worded by its number like every
// command's.
void Line(const std::string& text) {
  PrintLine(text);
  FlushOutput();
  if (OutputFailed()) stopRequested = true;
}

// Problems printed at most; the rest are counted.
constexpr std::size_t kMaxProblemsShown = 100;

// The file's text, at most `limit` + 1 bytes of it (so that "more" can be told).
std::optional<std::string> ReadText(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  std::vector<char> chunk(std::size_t{64} * 1024);
  while (text.size() <= limit && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::string Where(const std::string& path, int line) {
  return line > 0 ? path + ":" + std::to_string(line) : path;
}

// The plan as read; nothing after printing every value that does not read.
std::optional<Plan> LoadPlan(const std::string& path, CodePage page) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    std::fprintf(stderr, "%s: is a folder\n", VisibleText(path).c_str());
    return std::nullopt;
  }
  const auto text = ReadText(path, kMaxPlanBytes);
  if (!text) {
    Complain(path + ": cannot be read (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  PlanFileContents contents = ParsePlan(*text, FormatForReading(path, *text), page);
  for (std::size_t i = 0; i < contents.errors.size() && i < kMaxProblemsShown; ++i) {
    const PlanFileError& e = contents.errors[i];
    std::fprintf(stderr, "%s: %s\n", Where(path, e.line).c_str(), VisibleText(e.message).c_str());
  }
  if (contents.errors.size() > kMaxProblemsShown) {
    std::fprintf(stderr, "%s: %zu more problems\n", VisibleText(path).c_str(),
                 contents.errors.size() - kMaxProblemsShown);
  }
  if (!contents.errors.empty()) return std::nullopt;
  return std::move(contents.plan);
}

// "02:00:00:00:00:01 set name,ip" and the like.
std::string ReportLine(const ModuleReport& r, CodePage page) {
  std::string line = FormatMacText(r.mac) + " " + ApplyOutcomeCode(r.outcome);
  const std::string detail = ReportDetail(r, page);
  if (!detail.empty()) line += " " + VisibleText(detail);
  return line;
}

// A batch that could not start: why, on stderr, and with --json the document search and get
// print then ({"status", "outcome", "error"}). The exit code.
int NotOpened(const ExchangeEnding& ending, const GlobalOptions& o, bool asJson) {
  const OutcomeCode code = ending.outcome.code;
  if (asJson) {
    Line(
        JsonLine(EndingJson(ending.outcome, EndingStatus(Operation::kSearch, ending, o.language))));
  }
  if (code == OutcomeCode::kSocketError || code == OutcomeCode::kBindError) {
    Complain(std::string(code == OutcomeCode::kBindError ? "bind" : "socket") +
             " error : " + std::to_string(ending.outcome.error) + " (local port " +
             std::to_string(o.localPort) + ")");
    return kExitFailed;
  }
  Complain(EndingStatus(Operation::kSearch, ending, o.language));
  return ExitCodeOf(ending.outcome);
}

std::string FailedList(const std::vector<ModuleReport>& modules) {
  std::string out;
  for (const ModuleReport& r : modules) {
    if (IsSuccess(r.outcome)) continue;
    out +=
        (out.empty() ? "" : ", ") + FormatMacText(r.mac) + " (" + ApplyOutcomeCode(r.outcome) + ")";
  }
  return out;
}

std::string Summary(const PlanCommands& c, const ApplyReport& r) {
  const Json summary = ApplySummaryJson(r);
  const auto n = [&summary](const char* code) {
    const Json& counts = summary["outcomes"];
    return std::to_string(counts.contains(code) ? counts[code].get<int>() : 0);
  };
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", r.elapsed.count());
  const std::string failed = FailedList(r.modules);
  std::string text = c.dryRun ? "apply --dry-run: " : "apply: ";
  text += std::to_string(r.modules.size()) + " modules, ";
  text += c.dryRun ? n("would_change") + " would change, " : n("set") + " set, ";
  text += n("unchanged") + " unchanged, ";
  if (c.reset) text += n("reset_unconfirmed") + " reset unconfirmed, ";
  text +=
      std::to_string(summary["failed"].get<std::size_t>()) + (c.dryRun ? " not read" : " not set");
  text += "; " + std::to_string(r.stats.requestsSent) + " requests, " +
          std::to_string(r.stats.retries) + " retries, " + time;
  if (!failed.empty()) text += "\n" + std::string(c.dryRun ? "not read: " : "not set: ") + failed;
  return text;
}

int RunApply(const PlanCommands& c, const GlobalOptions& o) {
  const bool asJson = o.json || c.json;
  const auto plan = LoadPlan(c.planPath, o.codePage);
  if (!plan) return kExitUsage;
  int exitCode = kExitOk;
  auto session = OpenSession(o, exitCode, c.limits);
  if (!session) return exitCode;
  StopSignals signals;
  const ApplyOptions options{c.dryRun, c.reset};
  const ApplyReport r = session->Apply(
      *plan, options,
      [&](const ModuleReport& m) {
        if (!asJson) Line(ReportLine(m, o.codePage));
      },
      &stopRequested);
  if (r.runLock) {
    PrintRunLockRefusal(*r.runLock);
    return kExitFailed;
  }
  for (const PlanProblem& p : r.problems) {
    std::fprintf(stderr, "%s: %s\n", Where(c.planPath, p.line).c_str(), DescribeProblem(p).c_str());
  }
  if (!r.problems.empty()) return kExitUsage;
  const OutcomeCode code = r.ending.outcome.code;
  if (r.modules.empty() && code != OutcomeCode::kCompleted) return NotOpened(r.ending, o, asJson);
  for (const PlanProblem& w : r.warnings) {
    std::fprintf(stderr, "%s: warning: %s; restored as the backup recorded it\n",
                 Where(c.planPath, w.line).c_str(), DescribeProblem(w).c_str());
  }
  if (asJson) {
    Line(JsonLine(ApplyJson(c.planPath, options, r, session->options().codePage)));
  } else {
    Line(Summary(c, r));
  }
  // A stopped run (a signal, or an output that went away) is not a completed one.
  const bool ok =
      code == OutcomeCode::kCompleted && !stopRequested.load() && std::ferror(stdout) == 0;
  return ok ? kExitOk : kExitFailed;
}

int RunBackup(const PlanCommands& c, const GlobalOptions& o) {
  const bool asJson = o.json || c.json;
  int exitCode = kExitOk;
  auto session = OpenSession(o, exitCode, c.limits);
  if (!session) return exitCode;
  StopSignals signals;
  const BackupReport r = session->Backup(
      {},
      [&](const ModuleReport& m) {
        if (!asJson) Line(FormatMacText(m.mac) + " " + std::string(BackupModuleOutcome(m)));
      },
      &stopRequested,
      [&o] {
        const std::string searching =
            ComposeStatus(Text(TextId::Searching, o.language), o.language);
        std::fprintf(stderr, "%s\n", searching.c_str());
      });
  if (r.runLock) {
    PrintRunLockRefusal(*r.runLock);
    return kExitFailed;
  }
  const ExchangeEnding& search = r.searchEnding;
  const bool searched = search.outcome.code == OutcomeCode::kCompleted ||
                        search.outcome.code == OutcomeCode::kNoAnswer;
  if (searched) {
    std::fprintf(stderr, "%s\n",
                 EndingStatus(Operation::kSearch, search, o.language, r.modules.empty()).c_str());
  }
  if (search.outcome.code == OutcomeCode::kNoAnswer) {
    if (asJson) {
      Line(JsonLine(
          EndingJson(search.outcome, EndingStatus(Operation::kSearch, search, o.language, true))));
    }
    Complain("backup: no module answered the search; nothing written");
    return kExitFailed;
  }
  if (!searched) return NotOpened(search, o, asJson);
  const CodePage page = session->options().codePage;
  for (const auto& [mac, field] : r.blockOnly) {
    Complain("backup: " + FormatMacText(mac) + ": " + BlockOnlyText(field, page));
  }
  for (const RecordedWarning& w : r.warnings) {
    Complain("backup: warning: " + FormatMacText(w.mac) + ": " + RecordedWarningText(w));
  }
  std::string failed;
  for (const SharedMac& shared : r.sharedMacs) {
    failed += (failed.empty() ? "" : ", ") + FormatMacText(shared.mac) +
              " (ambiguous: " + VisibleText(SharedMacAddresses(shared)) + ")";
  }
  for (const ModuleReport& m : r.modules) {
    if (m.before) continue;
    failed += (failed.empty() ? "" : ", ") + FormatMacText(m.mac) + " (" +
              std::string(BackupModuleOutcome(m)) + ")";
  }
  // A stopped run is no backup: the old file stays as it was. A new one is written whole to a
  // temporary file, synced, and renamed over the old one only then.
  const bool stopped = stopRequested.load() || r.ending.outcome.code == OutcomeCode::kSocketError;
  if (stopped) Complain("backup stopped: " + c.backupPath + " left as it was");
  const bool written =
      !stopped && !r.entries.empty() &&
      WriteSettingsBytes(c.backupPath, WritePlan(r.entries, FormatForWriting(c.backupPath), page));
  if (!stopped && !r.entries.empty() && !written) {
    Complain(c.backupPath + ": cannot be written (" + std::strerror(errno) + "); left as it was");
  }
  const bool ok =
      written && r.ending.outcome.code == OutcomeCode::kCompleted && std::ferror(stdout) == 0;
  const std::size_t count = written ? r.entries.size() : 0;
  if (asJson) {
    Line(JsonLine(BackupJson(c.backupPath, r, count, ok)));
  } else {
    Line("backup: " + std::to_string(count) + " of " +
         std::to_string(r.modules.size() + r.sharedMacs.size()) + " modules written to " +
         c.backupPath);
    if (!failed.empty()) Line("left out: " + failed);
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

std::vector<Subcommand> PlanSubcommands() {
  auto c = std::make_shared<PlanCommands>();
  const auto common = [c](CLI::App& sub) {
    sub.add_flag("--json", c->json, "One JSON document on stdout");
    sub.add_option("--in-flight", c->limits.inFlight)->group("")->check(CLI::Range(1, 4096));
    sub.add_option("--rate", c->limits.rate)->group("")->check(CLI::Range(1, 1000000));
    sub.add_option("--lock-wait-ms", c->limits.lockWaitMs)
        ->group("")
        ->check(CLI::Range(0, 3600000));
  };
  return {
      {"apply", "Apply a plan (CSV or JSON) to many modules: read, change, write, verify",
       [c, common](CLI::App& sub) {
         sub.add_option("PLAN", c->planPath, "The plan file")->required();
         sub.add_flag("--dry-run", c->dryRun, "Read every module and show what would change");
         sub.add_flag("--reset", c->reset, "Reset each module after a verified write");
         common(sub);
       },
       [c](const GlobalOptions& o) { return RunApply(*c, o); }},
      {"backup", "Read every module found and write them as a plan (CSV by extension, else JSON)",
       [c, common](CLI::App& sub) {
         sub.add_option("FILE", c->backupPath, "The plan file to write")->required();
         common(sub);
       },
       [c](const GlobalOptions& o) { return RunBackup(*c, o); }},
  };
}

}  // namespace nw::cli
