/*
 * Shared endings for the subcommands: ExitCodeOf maps an outcome to the exit code, and Status and
 * JSON text go to stdout through PrintLine so that failed writes are remembered. Complaints, usage
 * errors and the no-answer hint go to stderr.
 */
#include "command_support.h"

#include <chrono>
#include <cstdio>

#include "commands.h"
#include "output.h"
#include "report/visible_text.h"

namespace nw::cli {

int ExitCodeOf(const Outcome& outcome) {
  // An invalid port is a usage problem, so it exits 2 like a bad argument; every other outcome
  // except completed, no answer included, exits 1.
  if (outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return outcome.code == OutcomeCode::kCompleted ? kExitOk : kExitFailed;
}

void PrintStatus(const GlobalOptions& options, const std::string& status) {
  if (!options.json) PrintLine(status);
}

void PrintJson(const Json& document) { PrintLine(JsonLine(document)); }

void PrintNoAnswerHint(const SegmentSession& session, const std::string& what) {
  const SessionOptions& o = session.options();
  std::fprintf(stderr,
               "hint: %s on adapter %s at local port %u. A firewall dropping UDP to that port, or "
               "the wrong adapter (see: nodewright-cli adapters), is the usual cause.\n",
               what.c_str(), VisibleText(o.adapter.description).c_str(),
               static_cast<unsigned>(o.localPort));
}

void Complain(const std::string& text) {
  std::fprintf(stderr, "nodewright-cli: %s\n", text.c_str());
}

int UsageError(const std::string& text) {
  Complain(text);
  return kExitUsage;
}

}  // namespace nw::cli
