// What the subcommands share: how an operation ended, the JSON "status"/"outcome"/"error", the
// session's start and the no-answer hint.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "operations/outcome.h"
#include "session.h"
#include "text/status_text.h"

namespace nw::cli {

using json = nlohmann::ordered_json;

// How an operation ended: its outcome, and the Status line a window would show last.
struct Ending {
  Outcome outcome;
  std::string status;
};

int ExitCodeOf(const Outcome& outcome);
// "status" (the sentence, in the user's language), "outcome" (a stable code) and "error" (the
// platform's number) where one applies.
void AddEnding(json& document, const Ending& ending);
// An operation that did not start: its report (the cleared line when it has none).
Ending NotStarted(const Outcome& outcome, Language language);
// Human output: the final Status line.
void PrintEnding(const GlobalOptions& options, const Ending& ending);
// The session with the adapter chosen, or nothing after the usage error was printed.
std::unique_ptr<Session> Start(const GlobalOptions& options);
// On stderr: what did not answer, where, and the usual causes.
void PrintNoAnswerHint(Session& session, const std::string& what);

}  // namespace nw::cli
