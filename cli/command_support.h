// What the subcommands share: how an operation ended, the JSON "status"/"outcome"/"error", the
// session's start and the no-answer hint.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "dialog/status_text.h"
#include "operations/outcome.h"
#include "protocol/codepage.h"
#include "protocol/packet.h"
#include "session.h"

namespace nw::cli {

using json = nlohmann::ordered_json;

// The module code page of the user's language.
CodePage NameCodePage();

// How an operation ended: its outcome, and the Status line a window would show last.
struct Ending {
  Outcome outcome;
  std::string status;
};

// A module's configuration as `get --json` shows it (name as UTF-8, mode by name and index).
json ModuleJson(const ModuleParams& params);

int ExitCodeOf(const Outcome& outcome);
// "status" (the sentence, in the user's language), "outcome" (a stable code) and "error" (the
// platform's number) where one applies.
void AddEnding(json& document, const Ending& ending);
// An operation that did not start: its report (the cleared line when it has none).
Ending NotStarted(const Outcome& outcome);
// Human output: the final Status line.
void PrintEnding(const GlobalOptions& options, const Ending& ending);
// The session with the adapter chosen, or nothing after the usage error was printed.
std::unique_ptr<Session> Start(const GlobalOptions& options);
// On stderr: what did not answer, where, and the usual causes.
void PrintNoAnswerHint(Session& session, const std::string& what);

}  // namespace nw::cli
