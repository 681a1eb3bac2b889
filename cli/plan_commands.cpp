#include "plan_commands.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "command_support.h"
#include "commands.h"
#include "dialog/text_catalogue.h"
#include "report/plan_file.h"
#include "report/plan_output.h"
#include "terminal_text.h"

namespace nw::cli {
namespace {

StopFlag stopRequested{false};
extern "C" void OnInterrupt(int) { stopRequested = true; }

// Ctrl-C stops the run within moments; each module then ends as it stands.
class InterruptStops {
 public:
  InterruptStops() : previous_(std::signal(SIGINT, OnInterrupt)) {}
  ~InterruptStops() { std::signal(SIGINT, previous_); }
  InterruptStops(const InterruptStops&) = delete;
  InterruptStops& operator=(const InterruptStops&) = delete;

 private:
  void (*previous_)(int);
};

void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return (std::fclose(f) == 0) && written;
}

std::string Where(const std::string& path, int line) {
  return line > 0 ? path + ":" + std::to_string(line) : path;
}

// The plan as read; nothing after printing every value that does not read.
std::optional<Plan> LoadPlan(const std::string& path) {
  const auto text = ReadText(path);
  if (!text) {
    Complain(path + ": cannot be read (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  PlanFileContents contents = ParsePlan(*text, FormatForReading(path, *text), UseChinese.load());
  for (const PlanFileError& e : contents.errors) {
    std::fprintf(stderr, "%s: %s\n", Where(path, e.line).c_str(), VisibleText(e.message).c_str());
  }
  if (!contents.errors.empty()) return std::nullopt;
  return std::move(contents.plan);
}

// "02:00:00:00:00:01 set name,ip" and the like.
std::string ReportLine(const ModuleReport& r) {
  std::string line = FormatMacText(r.mac) + " " + ApplyOutcomeCode(r.outcome);
  const std::string detail = ReportDetail(r, UseChinese.load());
  if (!detail.empty()) line += " " + VisibleText(detail);
  return line;
}

// A batch that could not start: why, on stderr. The exit code.
int NotOpened(const ExchangeEnding& ending, const GlobalOptions& o) {
  const OutcomeCode code = ending.outcome.code;
  if (code == OutcomeCode::kSocketError || code == OutcomeCode::kBindError) {
    Complain(std::string(code == OutcomeCode::kBindError ? "bind" : "socket") +
             " error : " + std::to_string(ending.outcome.error) + " (local port " +
             std::to_string(o.localPort) + ")");
    return kExitFailed;
  }
  Complain(StatusOf(Operation::kSearch, ending));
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
  const auto plan = LoadPlan(c.planPath);
  if (!plan) return kExitUsage;
  int exitCode = kExitOk;
  auto session = OpenSession(o, exitCode, c.limits);
  if (!session) return exitCode;
  InterruptStops interrupt;
  const ApplyOptions options{c.dryRun, c.reset};
  const ApplyReport r = session->Apply(
      *plan, options,
      [&](const ModuleReport& m) {
        if (!asJson) Line(ReportLine(m));
      },
      &stopRequested);
  for (const PlanProblem& p : r.problems) {
    std::fprintf(stderr, "%s: %s\n", Where(c.planPath, p.line).c_str(), DescribeProblem(p).c_str());
  }
  if (!r.problems.empty()) return kExitUsage;
  const OutcomeCode code = r.ending.outcome.code;
  if (r.modules.empty() && code != OutcomeCode::kCompleted) return NotOpened(r.ending, o);
  if (asJson) {
    Line(JsonLine(ApplyJson(c.planPath, options, r, session->options().codePage)));
  } else {
    Line(Summary(c, r));
  }
  return code == OutcomeCode::kCompleted ? kExitOk : kExitFailed;
}

int RunBackup(const PlanCommands& c, const GlobalOptions& o) {
  const bool asJson = o.json || c.json;
  int exitCode = kExitOk;
  auto session = OpenSession(o, exitCode, c.limits);
  if (!session) return exitCode;
  InterruptStops interrupt;
  const BackupReport r = session->Backup(
      {},
      [&](const ModuleReport& m) {
        if (!asJson) Line(FormatMacText(m.mac) + " " + std::string(BackupModuleOutcome(m)));
      },
      &stopRequested,
      [] { std::fprintf(stderr, "%s\n", ComposeStatus(Text(TextId::Searching)).c_str()); });
  const ExchangeEnding& search = r.searchEnding;
  const bool searched = search.outcome.code == OutcomeCode::kCompleted ||
                        search.outcome.code == OutcomeCode::kNoAnswer;
  if (searched) {
    std::fprintf(stderr, "%s\n", StatusOf(Operation::kSearch, search, r.modules.empty()).c_str());
  }
  if (search.outcome.code == OutcomeCode::kNoAnswer) {
    Complain("backup: no module answered the search; nothing written");
    return kExitFailed;
  }
  if (!searched) return NotOpened(search, o);
  const CodePage page = session->options().codePage;
  for (const MacAddress& mac : r.namesLeftOut) {
    Complain("backup: " + FormatMacText(mac) + ": its name is not text in " + CodePageName(page) +
             "; left out");
  }
  std::string failed;
  for (const ModuleReport& m : r.modules) {
    if (m.before) continue;
    failed += (failed.empty() ? "" : ", ") + FormatMacText(m.mac) + " (" +
              std::string(BackupModuleOutcome(m)) + ")";
  }
  const bool written = !r.entries.empty() &&
                       WriteText(c.backupPath, WritePlan(r.entries, FormatForWriting(c.backupPath),
                                                         UseChinese.load()));
  if (!r.entries.empty() && !written) {
    Complain(c.backupPath + ": cannot be written (" + std::strerror(errno) + ")");
  }
  const bool ok = written && r.ending.outcome.code == OutcomeCode::kCompleted;
  const std::size_t count = written ? r.entries.size() : 0;
  if (asJson) {
    Line(JsonLine(BackupJson(c.backupPath, r, count, ok)));
  } else {
    Line("backup: " + std::to_string(count) + " of " + std::to_string(r.modules.size()) +
         " modules written to " + c.backupPath);
    if (!failed.empty()) Line("not read: " + failed);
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
    sub->add_option("--in-flight", c.limits.inFlight)->group("")->check(CLI::Range(1, 4096));
    sub->add_option("--rate", c.limits.rate)->group("")->check(CLI::Range(1, 1000000));
  }
}

std::optional<int> RunPlanSubcommand(const PlanCommands& c, const GlobalOptions& o) {
  if (c.apply != nullptr && c.apply->parsed()) return RunApply(c, o);
  if (c.backup != nullptr && c.backup->parsed()) return RunBackup(c, o);
  return std::nullopt;
}

}  // namespace nw::cli
