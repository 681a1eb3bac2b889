// What the subcommands share: the Status line an operation ends with, the exit code of an
// outcome, the JSON ending, and the no-answer hint.
#pragma once

#include <string>

#include "host/run_lock.h"

#include "report/result_json.h"
#include "session.h"
#include "text/status_text.h"

namespace nw::cli {

int ExitCodeOf(const Outcome& outcome);
// Human output: the Status line.
void PrintStatus(const GlobalOptions& options, const std::string& status);
// The JSON document on stdout.
void PrintJson(const Json& document);
// On stderr: what did not answer, where, and the usual causes.
void PrintNoAnswerHint(const SegmentSession& session, const std::string& what);
// On stderr, after the program's name.
void Complain(const std::string& text);
// A usage error: Complain, and the exit code 2 that goes with it.
int UsageError(const std::string& text);

}  // namespace nw::cli
