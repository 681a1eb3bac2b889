/*
 * Runs the adapters, get, set and reset subcommands. Each one-module command opens a session, runs
 * one exchange and turns its ending into a Status line in the chosen language. It then prints that
 * line, or with --json a document, and puts a hint on stderr when nobody answered. The exit code
 * follows the outcome through ExitCodeOf, except where set stops early on problems or a run lock.
 */
#include "commands.h"

#include <cstdio>

#include "command_support.h"
#include "output.h"
#include "report/plan_file.h"
#include "report/plan_output.h"
#include "report/visible_text.h"
#include "text/status_text.h"
#include "text/text_catalogue.h"

namespace nw::cli {
namespace {

// One line per field: its label and its value as the JSON document gives it.
void PrintModuleText(const ModuleParams& p, const GlobalOptions& options) {
  // Fields are read back out of the JSON document in kModuleFields order, so the human text shows
  // the same values as --json. Strings pass through VisibleText; anything else prints as its JSON
  // text, so a number 80 prints as 80.
  const Json m = ModuleConfigJson(p, options.codePage);
  for (const FieldSpec& spec : kModuleFields) {
    const Json& value = m[std::string(spec.key)];
    const std::string shown =
        value.is_string() ? VisibleText(value.get<std::string>()) : value.dump();
    PrintLine(std::string(Text(FieldLabel(spec.field), options.language)) + " " + shown);
  }
}

// The ending of a one-module operation: the Status line (or the JSON document), and the hint
// when nobody answered.
void PrintEnding(const GlobalOptions& options, SegmentSession& session, const MacAddress& mac,
                 const ExchangeEnding& ending, const std::string& status, const Json& document) {
  PrintStatus(options, status);
  if (options.json) PrintJson(document);
  // The hint goes to stderr in both modes, so with --json stdout still holds a single document.
  if (ending.outcome.code == OutcomeCode::kNoAnswer) {
    PrintNoAnswerHint(session, "no module with MAC " + FormatMacText(mac) + " answered");
  }
}

}  // namespace

int RunAdapters(const GlobalOptions& options) {
  const auto entries = AdapterEntries();
  if (!entries) {
    Complain("the list of network adapters cannot be read");
    return kExitFailed;
  }
  if (options.json) {
    PrintJson(AdaptersJson(*entries));
  } else {
    for (const std::string& e : *entries) PrintLine(VisibleText(e));
  }
  return kExitOk;
}

int RunGet(const GlobalOptions& options, const MacAddress& mac) {
  int exitCode = kExitOk;
  // When no session opens, exitCode, filled in by reference, is the code returned.
  auto session = OpenSession(options, exitCode);
  if (!session) return exitCode;
  const ReadReport r = session->Read(mac);
  const std::string status = EndingStatus(Operation::kRead, r.ending, options.language);
  PrintEnding(options, *session, mac, r.ending, status, ReadJson(r, status, options.codePage));
  // The field listing needs a completed read that carried a configuration, and it is never printed
  // with --json.
  const bool read = r.ending.outcome.code == OutcomeCode::kCompleted && r.config;
  if (read && !options.json) PrintModuleText(r.config->params, options);
  return ExitCodeOf(r.ending.outcome);
}

// A one-entry plan: refused before anything is sent when the values do not make a module's
// configuration; otherwise read, changed, written, checked by its echo and read back.
int RunSet(const GlobalOptions& options, const MacAddress& mac, const ConfigChanges& changes) {
  int exitCode = kExitOk;
  auto session = OpenSession(options, exitCode);
  if (!session) return exitCode;
  const SetReport r = session->Set(mac, changes);
  // Every problem is reported before the exit with code 2, not just the first.
  for (const PlanProblem& p : r.problems) Complain(DescribeProblem(p) + "; nothing was sent");
  if (!r.problems.empty()) return kExitUsage;
  if (r.runLock) {
    PrintRunLockRefusal(*r.runLock);
    return kExitFailed;
  }
  // Ambiguity is only reported here; the run goes on to print the read and write endings.
  if (r.module && r.module->outcome == ApplyOutcome::kAmbiguous) {
    // A write to a MAC reaches every module answering as it: nothing was written.
    Complain("not written: " + FormatMacText(mac) + " ambiguous " +
             VisibleText(ReportDetail(*r.module, options.codePage)));
  }
  const std::string readStatus = EndingStatus(Operation::kRead, r.readEnding, options.language);
  // A read that did not complete ends the run before any write status. Its code is raised to
  // failed if it would be 0, so this path never exits 0.
  if (r.readEnding.outcome.code != OutcomeCode::kCompleted) {
    PrintEnding(options, *session, mac, r.readEnding, readStatus,
                EndingJson(r.readEnding.outcome, readStatus));
    const int code = ExitCodeOf(r.readEnding.outcome);
    return code == kExitOk ? kExitFailed : code;
  }
  // The read's Status line comes before the write's, so human output shows both steps.
  PrintStatus(options, readStatus);
  if (r.module && r.module->outcome == ApplyOutcome::kAddressRefused) {
    Complain(ReportDetail(*r.module, options.codePage) + "; nothing was written");
  }
  if (r.module && r.module->outcome == ApplyOutcome::kVerifyFailed) {
    Complain("the module's read-back differs from what was written: " +
             VisibleText(ReportDetail(*r.module, options.codePage)));
  }
  // The exit code follows the write ending; a refused address or a failed verify above only adds a
  // complaint.
  const std::string status = EndingStatus(Operation::kWrite, r.ending, options.language);
  PrintEnding(options, *session, mac, r.ending, status, EndingJson(r.ending.outcome, status));
  return ExitCodeOf(r.ending.outcome);
}

int RunReset(const GlobalOptions& options, const MacAddress& mac) {
  int exitCode = kExitOk;
  auto session = OpenSession(options, exitCode);
  if (!session) return exitCode;
  const ResetReport r = session->Reset(mac);
  const std::string status = EndingStatus(Operation::kReset, r.ending, options.language);
  PrintEnding(options, *session, mac, r.ending, status, ResetJson(r, status));
  const bool done = r.ending.outcome.code == OutcomeCode::kCompleted;
  // A completed reset without an answer still exits 0; only this note on stderr marks it as
  // unconfirmed.
  if (done && !r.confirmed) {
    std::fprintf(stderr,
                 "note: the module did not answer the reset; a resetting module may not, so it "
                 "is taken as done, unconfirmed.\n");
  }
  return ExitCodeOf(r.ending.outcome);
}

}  // namespace nw::cli
