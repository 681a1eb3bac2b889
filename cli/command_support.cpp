#include "command_support.h"

#include <cstdio>

#include "commands.h"
#include "output.h"
#include "terminal_text.h"

namespace nw::cli {

int ExitCodeOf(const Outcome& outcome) {
  if (outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return outcome.code == OutcomeCode::kCompleted ? kExitOk : kExitFailed;
}

void AddEnding(json& document, const Ending& e) {
  document["status"] = e.status;
  document["outcome"] = std::string(OutcomeName(e.outcome.code));
  if (CarriesErrorNumber(e.outcome.code)) document["error"] = e.outcome.error;
}

Ending NotStarted(const Outcome& outcome, Language language) {
  return {outcome, ComposeStatus(StartFailureReport(outcome, language).value_or(""), language)};
}

void PrintEnding(const GlobalOptions& options, const Ending& e) {
  if (!options.json) PrintLine(e.status);
}

std::unique_ptr<Session> Start(const GlobalOptions& options) {
  auto session = std::make_unique<Session>(options);
  std::string error;
  if (!session->ChooseAdapter(error)) {
    std::fprintf(stderr, "nodewright-cli: %s\n", error.c_str());
    return nullptr;
  }
  return session;
}

void PrintNoAnswerHint(Session& session, const std::string& what) {
  std::fprintf(stderr,
               "hint: %s on adapter %s at local port %u. A firewall dropping UDP to that port, or "
               "the wrong adapter (see: nodewright-cli adapters), is the usual cause.\n",
               what.c_str(), VisibleText(session.adapterDescription()).c_str(),
               static_cast<unsigned>(session.context().localPort));
}

}  // namespace nw::cli
