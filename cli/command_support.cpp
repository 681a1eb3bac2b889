#include "command_support.h"

#include <chrono>
#include <cstdio>

#include "commands.h"
#include "dialog/text_catalogue.h"
#include "output.h"
#include "terminal_text.h"

namespace nw::cli {

CodePage NameCodePage() { return ModuleCodePage(UseChinese.load()); }

int ExitCodeOf(const Outcome& outcome) {
  if (outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return outcome.code == OutcomeCode::kCompleted ? kExitOk : kExitFailed;
}

void AddEnding(json& document, const Ending& e) {
  document["status"] = e.status;
  document["outcome"] = std::string(OutcomeName(e.outcome.code));
  if (CarriesErrorNumber(e.outcome.code)) document["error"] = e.outcome.error;
}

Ending NotStarted(const Outcome& outcome) {
  return {outcome, ComposeStatus(StartFailureReport(outcome).value_or(""))};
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

namespace {

std::string Holder(const RunLock& lock) {
  return lock.holder() > 0 ? "another run (pid " + std::to_string(lock.holder()) + ")"
                           : std::string("another run");
}

}  // namespace

std::optional<RunLock> LockAdapter(const AdapterBinding& adapter, std::chrono::milliseconds wait) {
  const std::string name = adapter.device.empty() ? adapter.ip : adapter.device;
  RunLock lock = RunLock::Take(name, std::chrono::milliseconds(0));
  if (lock.state() == RunLock::State::kHeld && wait.count() > 0) {
    std::fprintf(stderr, "nodewright-cli: adapter %s is in use by %s; waiting up to %lld s\n",
                 VisibleText(name).c_str(), Holder(lock).c_str(),
                 static_cast<long long>((wait.count() + 999) / 1000));
    lock = RunLock::Take(name, wait);
  }
  if (lock.state() == RunLock::State::kTaken) return lock;
  if (lock.state() == RunLock::State::kHeld) {
    std::fprintf(stderr,
                 "nodewright-cli: adapter %s is in use by %s; one run at a time writes through "
                 "an adapter. Try again when it has ended.\n",
                 VisibleText(name).c_str(), Holder(lock).c_str());
  } else {
    std::fprintf(stderr, "nodewright-cli: the run lock %s cannot be made (error %d)\n",
                 VisibleText(lock.name()).c_str(), lock.error());
  }
  return std::nullopt;
}

void PrintNoAnswerHint(Session& session, const std::string& what) {
  std::fprintf(stderr,
               "hint: %s on adapter %s at local port %u. A firewall dropping UDP to that port, or "
               "the wrong adapter (see: nodewright-cli adapters), is the usual cause.\n",
               what.c_str(), VisibleText(session.adapterDescription()).c_str(),
               static_cast<unsigned>(session.context().localPort));
}

}  // namespace nw::cli
