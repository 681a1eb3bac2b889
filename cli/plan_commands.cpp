#include "plan_commands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "command_support.h"
#include "commands.h"
#include "dialog/text_catalogue.h"
#include "host/settings_io.h"
#include "plan_file.h"
#include "plan_output.h"
#include "plan_session.h"
#include "protocol/codepage.h"

namespace nw::cli {
namespace {

using json = nlohmann::ordered_json;

std::atomic<bool> stopRequested{false};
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

// One line on stdout, at once. A line that cannot be written (the reader has gone) stops the run.
void Line(const std::string& text) {
  if (std::printf("%s\n", text.c_str()) < 0 || std::fflush(stdout) != 0) stopRequested = true;
}

void Complain(const std::string& text) {
  std::fprintf(stderr, "nodewright-cli: %s\n", text.c_str());
}

// A plan is bounded: a site's plan is far smaller, and /dev/zero or a wrong file must end in a
// message, not in all the memory there is.
constexpr std::size_t kMaxPlanBytes = 16u << 20;
constexpr std::size_t kMaxPlanModules = 65535;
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

// The plan read and checked; nothing after printing every problem.
std::optional<Plan> LoadPlan(const std::string& path) {
  const auto text = ReadText(path, kMaxPlanBytes);
  if (!text) {
    Complain(path + ": cannot be read (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  if (text->size() > kMaxPlanBytes) {
    std::fprintf(stderr, "%s: too large (a plan is at most 16 MiB)\n", VisibleText(path).c_str());
    return std::nullopt;
  }
  PlanFileContents contents = ParsePlan(*text, FormatForReading(path, *text), UseChinese.load());
  for (std::size_t i = 0; i < contents.errors.size() && i < kMaxProblemsShown; ++i) {
    const PlanFileError& e = contents.errors[i];
    std::fprintf(stderr, "%s: %s\n", Where(path, e.line).c_str(), VisibleText(e.message).c_str());
  }
  if (contents.errors.size() > kMaxProblemsShown) {
    std::fprintf(stderr, "%s: %zu more problems\n", VisibleText(path).c_str(),
                 contents.errors.size() - kMaxProblemsShown);
  }
  if (!contents.errors.empty()) return std::nullopt;
  if (contents.plan.entries.size() > kMaxPlanModules) {
    std::fprintf(stderr, "%s: too large (%zu modules; a plan is at most 65,535)\n",
                 VisibleText(path).c_str(), contents.plan.entries.size());
    return std::nullopt;
  }
  const std::vector<PlanProblem> problems = CheckPlan(contents.plan);
  for (const PlanProblem& p : problems) {
    std::fprintf(stderr, "%s: %s\n", Where(path, p.line).c_str(), DescribeProblem(p).c_str());
  }
  if (!problems.empty()) return std::nullopt;
  return std::move(contents.plan);
}

BatchSettings Settings(const PlanCommands& c, const GlobalOptions& o) {
  BatchSettings s;
  s.attemptTimeout = std::chrono::milliseconds(o.timeoutMs);
  s.maxOutstanding = static_cast<std::size_t>(std::max(1, c.inFlight));
  s.requestsPerSecond = std::max(1, c.rate);
  return s;
}

// The batch on the options' adapter, opened; nothing after printing why (and the exit code).
// The adapter's run lock is taken first and kept in `lock` for the run.
std::unique_ptr<BatchExchange> OpenBatch(const PlanCommands& c, const GlobalOptions& o,
                                         int& exitCode, std::optional<RunLock>& lock) {
  std::string why;
  EndpointError error = EndpointError::kNone;
  const auto endpoint = ResolveEndpoint(o, why, error);
  if (!endpoint) {
    Complain(why);
    exitCode = error == EndpointError::kUsage ? kExitUsage : kExitFailed;
    return nullptr;
  }
  lock = LockAdapter(endpoint->adapter, std::chrono::milliseconds(c.lockWaitMs));
  if (!lock) {
    exitCode = kExitFailed;
    return nullptr;
  }
  auto batch = std::make_unique<BatchExchange>(*endpoint, Settings(c, o));
  if (const auto failure = batch->Open()) {
    const char* step = failure->step == SocketFailure::Step::kSocket ? "socket" : "bind";
    Complain(std::string(step) + " error : " + std::to_string(failure->error) + " (local port " +
             std::to_string(endpoint->localPort) + ")");
    exitCode = kExitFailed;
    return nullptr;
  }
  return batch;
}

struct Tally {
  std::map<std::string, int> byOutcome;
  std::vector<const ModuleReport*> failed;
};

Tally Count(const std::vector<ModuleReport>& modules) {
  Tally t;
  for (const ModuleReport& r : modules) {
    ++t.byOutcome[ApplyOutcomeCode(r.outcome)];
    if (!IsSuccess(r.outcome)) t.failed.push_back(&r);
  }
  return t;
}

std::string FailedList(const Tally& t) {
  std::string out;
  for (const ModuleReport* r : t.failed) {
    out += (out.empty() ? "" : ", ") + FormatMacText(r->mac) + " (" + ApplyOutcomeCode(r->outcome) +
           ")";
  }
  return out;
}

std::string Summary(const PlanCommands& c, const ApplyResult& result, const BatchStats& stats,
                    double seconds) {
  const Tally t = Count(result.modules);
  const auto n = [&t](const char* code) {
    const auto it = t.byOutcome.find(code);
    return std::to_string(it == t.byOutcome.end() ? 0 : it->second);
  };
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  std::string text = c.dryRun ? "apply --dry-run: " : "apply: ";
  text += std::to_string(result.modules.size()) + " modules, ";
  text += c.dryRun ? n("would_change") + " would change, " : n("set") + " set, ";
  text += n("unchanged") + " unchanged, ";
  if (c.reset) text += n("reset_unconfirmed") + " reset unconfirmed, ";
  text += std::to_string(t.failed.size()) + (c.dryRun ? " not read" : " not set");
  text += "; " + std::to_string(stats.requestsSent) + " requests, " +
          std::to_string(stats.retries) + " retries, " + time;
  if (!t.failed.empty())
    text += "\n" + std::string(c.dryRun ? "not read: " : "not set: ") + FailedList(t);
  return text;
}

json SummaryJson(const ApplyResult& result, const BatchStats& stats, double seconds) {
  const Tally t = Count(result.modules);
  json counts = json::object();
  for (const auto& [code, count] : t.byOutcome) counts[code] = count;
  return {{"modules", result.modules.size()}, {"outcomes", counts},
          {"failed", t.failed.size()},        {"requests", stats.requestsSent},
          {"retries", stats.retries},         {"seconds", seconds}};
}

int RunApply(const PlanCommands& c, const GlobalOptions& o) {
  const bool asJson = o.json || c.json;
  const auto plan = LoadPlan(c.planPath);
  if (!plan) return kExitUsage;
  int exitCode = kExitOk;
  std::optional<RunLock> lock;
  auto batch = OpenBatch(c, o, exitCode, lock);
  if (!batch) return exitCode;
  const bool chinese = UseChinese.load();
  const auto started = std::chrono::steady_clock::now();
  StopSignals signals;
  const ApplyResult result = ApplyPlan(
      *batch, *plan, {c.dryRun, c.reset},
      [&](const ModuleReport& r) {
        if (!asJson) Line(ReportLine(r, chinese));
      },
      stopRequested);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const bool allDone = Count(result.modules).failed.empty() && !stopRequested.load();
  if (asJson) {
    json modules = json::array();
    for (const ModuleReport& r : result.modules) modules.push_back(ReportJson(r, chinese));
    json document = {{"plan", c.planPath},
                     {"dry_run", c.dryRun},
                     {"reset", c.reset},
                     {"modules", std::move(modules)},
                     {"summary", SummaryJson(result, batch->stats(), seconds)},
                     {"outcome", allDone ? "ok" : "failed"}};
    if (result.socketError != 0) document["error"] = result.socketError;
    Line(document.dump(-1, ' ', false, json::error_handler_t::replace));
  } else {
    Line(Summary(c, result, batch->stats(), seconds));
  }
  return allDone && std::ferror(stdout) == 0 ? kExitOk : kExitFailed;
}

// The backup entry of a module that was read: every field, except a name the code page cannot
// give back as the same bytes and a work-mode byte outside 0-3 (restoring leaves both as found).
PlanEntry BackupEntry(const ModuleReport& r, bool chinese) {
  const ModuleParams p = DecodeBlock(*r.before);
  PlanEntry e;
  e.mac = r.mac;
  const CodePage page = ModuleCodePage(chinese);
  const auto roundTrip = Utf8ToModuleBytes(ModuleBytesToUtf8(p.name, page), page);
  if (roundTrip && *roundTrip == p.name) {
    e.name = p.name;
  } else {
    Complain("backup: " + FormatMacText(r.mac) + ": its name is not text in " + CodePageName(page) +
             "; left out");
  }
  if (WorkModeByte(*r.before) <= 3) e.mode = WorkModeByte(*r.before);
  e.ip = p.moduleIp;
  e.mask = p.subnetMask;
  e.gateway = p.gateway;
  e.port = static_cast<std::uint16_t>(p.modulePort);
  e.targetIp = p.targetIp;
  e.targetPort = static_cast<std::uint16_t>(p.targetPort);
  return e;
}

int RunBackup(const PlanCommands& c, const GlobalOptions& o) {
  const bool asJson = o.json || c.json;
  const SearchResult found = FindModules(o);
  if (found.usageError) return kExitUsage;
  if (found.modules.empty()) {
    Complain("backup: no module answered the search; nothing written");
    return kExitFailed;
  }
  int exitCode = kExitOk;
  std::optional<RunLock> lock;
  auto batch = OpenBatch(c, o, exitCode, lock);
  if (!batch) return exitCode;
  Plan reads;
  for (const FoundModule& m : found.modules) {
    if (found.sharedMacs.count(m.mac) != 0) continue;  // not one module: left out, named below
    PlanEntry e;
    e.mac = m.mac;
    reads.entries.push_back(e);
  }
  const bool chinese = UseChinese.load();
  StopSignals signals;
  const ApplyResult result = ApplyPlan(
      *batch, reads, {true, false},
      [&](const ModuleReport& r) {
        if (!asJson)
          Line(FormatMacText(r.mac) + " " + (r.before ? "read" : ApplyOutcomeCode(r.outcome)));
      },
      stopRequested);
  std::vector<PlanEntry> entries;
  json modules = json::array();
  std::string failed;
  for (const auto& [mac, answers] : found.sharedMacs) {
    std::string ips;
    for (const FoundModule& a : answers) ips += (ips.empty() ? "" : " and ") + VisibleText(a.ip);
    modules.push_back({{"mac", FormatMacText(mac)}, {"outcome", "ambiguous"}, {"detail", ips}});
    failed += (failed.empty() ? "" : ", ") + FormatMacText(mac) + " (ambiguous: " + ips + ")";
  }
  for (const ModuleReport& r : result.modules) {
    const char* outcome = r.before ? "read" : ApplyOutcomeCode(r.outcome);
    modules.push_back({{"mac", FormatMacText(r.mac)}, {"outcome", outcome}});
    if (r.before) {
      entries.push_back(BackupEntry(r, chinese));
    } else {
      failed += (failed.empty() ? "" : ", ") + FormatMacText(r.mac) + " (" + outcome + ")";
    }
  }
  // A stopped run is no backup: the old file stays as it was. A new one is written whole to a
  // temporary file, synced, and renamed over the old one only then.
  const bool stopped = stopRequested.load() || result.socketError != 0;
  if (stopped) Complain("backup stopped: " + c.backupPath + " left as it was");
  const bool written =
      !stopped && !entries.empty() &&
      WriteSettingsBytes(c.backupPath, WritePlan(entries, FormatForWriting(c.backupPath), chinese));
  if (!stopped && !entries.empty() && !written) {
    Complain(c.backupPath + ": cannot be written (" + std::strerror(errno) + "); left as it was");
  }
  const bool ok = written && failed.empty() && std::ferror(stdout) == 0;
  if (asJson) {
    Line(json{{"file", c.backupPath},
              {"modules", std::move(modules)},
              {"written", written ? entries.size() : 0},
              {"outcome", ok ? "ok" : "failed"}}
             .dump(-1, ' ', false, json::error_handler_t::replace));
  } else {
    Line("backup: " + std::to_string(written ? entries.size() : 0) + " of " +
         std::to_string(result.modules.size() + found.sharedMacs.size()) + " modules written to " +
         c.backupPath);
    if (!failed.empty()) Line("left out: " + failed);
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

void AddPlanSubcommands(CLI::App& app, PlanCommands& c) {
  c.apply = app.add_subcommand(
      "apply", "Apply a plan (CSV or JSON) to many modules: read, change, write, verify");
  c.apply->add_option("PLAN", c.planPath, "The plan file")->required();
  c.apply->add_flag("--dry-run", c.dryRun, "Read every module and show what would change");
  c.apply->add_flag("--reset", c.reset, "Reset each module after a verified write");
  c.backup = app.add_subcommand(
      "backup", "Read every module found and write them as a plan (CSV by extension, else JSON)");
  c.backup->add_option("FILE", c.backupPath, "The plan file to write")->required();
  for (CLI::App* sub : {c.apply, c.backup}) {
    sub->add_flag("--json", c.json, "One JSON document on stdout");
    sub->add_option("--in-flight", c.inFlight)->group("")->check(CLI::Range(1, 4096));
    sub->add_option("--rate", c.rate)->group("")->check(CLI::Range(1, 1000000));
    sub->add_option("--lock-wait-ms", c.lockWaitMs)->group("")->check(CLI::Range(0, 3600000));
  }
}

std::optional<int> RunPlanSubcommand(const PlanCommands& c, const GlobalOptions& o) {
  if (c.apply != nullptr && c.apply->parsed()) return RunApply(c, o);
  if (c.backup != nullptr && c.backup->parsed()) return RunBackup(c, o);
  return std::nullopt;
}

}  // namespace nw::cli
