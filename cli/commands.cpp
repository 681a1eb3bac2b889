#include "commands.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "dialog/status_text.h"
#include "json_text.h"
#include "output.h"
#include "terminal_text.h"
#include "dialog/text_catalogue.h"
#include "operations/adapter_selection.h"
#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "protocol/codepage.h"

namespace nw::cli {
namespace {

using json = nlohmann::ordered_json;

void PrintJson(const json& document) {
  PrintLine(document.dump(-1, ' ', false, json::error_handler_t::replace));
}

CodePage NameCodePage() { return ModuleCodePage(UseChinese.load()); }

// The Status line a window would show last, and the exit code, for how an operation ended.
struct Ending {
  Outcome outcome;
  std::string status;
};

int ExitCodeOf(const Outcome& outcome) {
  if (outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return outcome.code == OutcomeCode::kCompleted ? kExitOk : kExitFailed;
}

// "status" (the sentence, in the user's language), "outcome" (a stable code) and "error" (the
// platform's number) where one applies.
void AddEnding(json& document, const Ending& e) {
  document["status"] = e.status;
  document["outcome"] = std::string(OutcomeName(e.outcome.code));
  if (CarriesErrorNumber(e.outcome.code)) document["error"] = e.outcome.error;
}

// An operation that did not start: its report (the cleared line when it has none).
Ending NotStarted(const Outcome& outcome) {
  return {outcome, ComposeStatus(StartFailureReport(outcome).value_or(""))};
}

// Human output: the final Status line, always.
void PrintEnding(const GlobalOptions& options, const Ending& e) {
  if (!options.json) PrintLine(e.status);
}

// Starts the session: adapter chosen, or the usage error printed.
std::unique_ptr<Session> Start(const GlobalOptions& options) {
  auto session = std::make_unique<Session>(options);
  std::string error;
  if (!session->ChooseAdapter(error)) {
    std::fprintf(stderr, "nodewright-cli: %s\n", error.c_str());
    return nullptr;
  }
  return session;
}

void PrintNoAnswerHint(Session& session, const char* what) {
  std::fprintf(stderr,
               "hint: %s on adapter %s at local port %u. A firewall dropping UDP to that port, or "
               "the wrong adapter (see: nodewright-cli adapters), is the usual cause.\n",
               what, VisibleText(session.adapterDescription()).c_str(),
               static_cast<unsigned>(session.context().localPort));
}

json ModuleJson(const ModuleParams& p) {
  const int mode = WorkModeFromByte(static_cast<std::uint8_t>(p.workMode));
  return {{"name", ModuleBytesToUtf8(p.name, NameCodePage())},
          {"mode", kWorkModeNames[mode]},
          {"mode_index", mode},
          {"ip", FormatIpv4(p.moduleIp)},
          {"mask", FormatIpv4(p.subnetMask)},
          {"gateway", FormatIpv4(p.gateway)},
          {"port", p.modulePort & 0xFFFF},
          {"target_ip", FormatIpv4(p.targetIp)},
          {"target_port", p.targetPort & 0xFFFF}};
}

void PrintModuleText(const ModuleParams& p) {
  const json m = ModuleJson(p);
  const auto line = [](TextId label, const std::string& value) {
    PrintLine(std::string(Text(label)) + " " + value);
  };
  line(TextId::ModuleNameLabel, VisibleText(m["name"].get<std::string>()));
  line(TextId::WorkModeLabel, m["mode"].get<std::string>());
  line(TextId::ModuleIpLabel, m["ip"].get<std::string>());
  line(TextId::SubnetMaskLabel, m["mask"].get<std::string>());
  line(TextId::GatewayLabel, m["gateway"].get<std::string>());
  line(TextId::ModulePortLabel, std::to_string(m["port"].get<unsigned>()));
  line(TextId::TargetIpLabel, m["target_ip"].get<std::string>());
  line(TextId::TargetPortLabel, std::to_string(m["target_port"].get<unsigned>()));
}

// Runs an addressed operation to its end. `start` begins it with the callback that receives the
// result; the ending is that of a window whose Module list holds the module.
template <typename Result, typename StartFn>
Ending RunAddressed(Session& session, Operation operation, StartFn start, Result& result,
                    bool (*silence)(const Result&)) {
  if (!session.CheckPorts()) return NotStarted({OutcomeCode::kInvalidPort});
  bool ended = false;
  const Outcome started = start([&](const Result& r) {
    result = r;
    ended = true;
  });
  if (started.code != OutcomeCode::kStarted) return NotStarted(started);
  session.WaitUntilIdle();
  if (!ended) return NotStarted({OutcomeCode::kAborted});
  const auto report = EndReport(operation, result.outcome, silence(result), false);
  return {result.outcome, ComposeStatus(report.value_or(""))};
}

Ending Read(Session& session, const MacAddress& mac, ReadResult& result) {
  return RunAddressed(
      session, Operation::kRead,
      [&](auto done) { return StartRead(session.context(), mac, std::move(done)); }, result,
      +[](const ReadResult& r) { return r.outcome.code == OutcomeCode::kNoAnswer; });
}

Ending Write(Session& session, const MacAddress& mac, const ParamsBlock& block) {
  WriteResult result;
  return RunAddressed(
      session, Operation::kWrite,
      [&](auto done) { return StartWrite(session.context(), mac, block, std::move(done)); },
      result, +[](const WriteResult& r) { return r.outcome.code == OutcomeCode::kNoAnswer; });
}

}  // namespace

int RunAdapters(const GlobalOptions& options) {
  Session session(options);
  std::vector<std::string> entries;
  if (EnumerateAdapters(session.context(), 0, &entries) != 0) {
    std::fprintf(stderr, "nodewright-cli: the list of network adapters cannot be read\n");
    return kExitFailed;
  }
  if (options.json) {
    PrintJson({{"adapters", entries}});
  } else {
    for (const std::string& e : entries) PrintLine(VisibleText(e));
  }
  return kExitOk;
}

// The search's rows as they arrive: tab-separated lines, or the elements of the JSON document's
// "modules" list, which is printed piece by piece so that no row is kept.
class SearchPrinter {
 public:
  explicit SearchPrinter(bool json) : json_(json) {}

  void Row(const FoundModule& m) {
    const std::string name = ModuleBytesToUtf8(m.name, NameCodePage());
    const std::string ip = ModuleBytesToUtf8(m.ip, NameCodePage());
    const std::string mac = FormatMacText(m.mac);
    ++rows_;
    if (!json_) {
      PrintLine(VisibleText(name) + "\t" + VisibleText(ip) + "\t" + mac);
      return;
    }
    line_ += (rows_ == 1 ? "{\"modules\":[" : ",");
    line_ += "{\"name\":" + JsonQuoted(name) + ",\"ip\":" + JsonQuoted(ip) +
             ",\"mac\":" + JsonQuoted(mac) + "}";
    if (line_.size() >= kChunk) FlushChunk();
  }

  void Status(const std::string& status) {
    if (!json_) PrintLine(status);
  }

  // The JSON document's end: the list closed, then status and outcome.
  void Finish(const Ending& ending) {
    if (!json_) return;
    if (rows_ == 0) line_ += "{\"modules\":[";
    json tail;
    AddEnding(tail, ending);
    const std::string rest = tail.dump(-1, ' ', false, json::error_handler_t::replace);
    line_ += "]," + rest.substr(1);
    PrintLine(line_);
    line_.clear();
  }

  std::size_t rows() const { return rows_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  // Part of the one JSON line; written without its line end.
  void FlushChunk() {
    PrintText(line_);
    line_.clear();
  }

  bool json_;
  std::size_t rows_ = 0;
  std::string line_;
};

int RunSearch(const GlobalOptions& options) {
  auto session = Start(options);
  if (!session) return kExitUsage;
  SearchPrinter printer(options.json);
  Ending ending;
  if (!session->CheckPorts()) {
    ending = NotStarted({OutcomeCode::kInvalidPort});
  } else {
    SearchEvents events;
    events.found = [&printer](std::vector<FoundModule>&& batch) {
      for (const FoundModule& m : batch) printer.Row(m);
      FlushOutput();
    };
    events.done = [&](const Outcome& outcome) {
      const auto report = EndReport(Operation::kSearch, outcome, true, printer.rows() == 0);
      ending = {outcome, ComposeStatus(report.value_or(""))};
    };
    const Outcome started = StartSearch(session->context(), std::move(events));
    if (started.code != OutcomeCode::kStarted) {
      ending = NotStarted(started);
    } else {
      printer.Status(ComposeStatus(Text(TextId::Searching)));
      FlushOutput();
      session->WaitUntilIdle();
    }
  }
  printer.Status(ending.status);
  printer.Finish(ending);
  if (ending.outcome.code == OutcomeCode::kNoAnswer) {
    PrintNoAnswerHint(*session, "no module answered");
  }
  if (ending.outcome.code == OutcomeCode::kInvalidPort) return kExitUsage;
  return printer.rows() == 0 ? kExitFailed : kExitOk;
}

int RunGet(const GlobalOptions& options, const MacAddress& mac) {
  auto session = Start(options);
  if (!session) return kExitUsage;
  ReadResult result;
  const Ending ending = Read(*session, mac, result);
  PrintEnding(options, ending);
  const bool read = ending.outcome.code == OutcomeCode::kCompleted && result.config;
  if (options.json) {
    json document;
    AddEnding(document, ending);
    if (read) document["module"] = ModuleJson(result.config->params);
    PrintJson(document);
  } else if (read) {
    PrintModuleText(result.config->params);
  }
  if (ending.outcome.code == OutcomeCode::kNoAnswer) {
    PrintNoAnswerHint(*session, ("no module with MAC " + FormatMacText(mac) + " answered").c_str());
  }
  return ExitCodeOf(ending.outcome);
}

int RunSet(const GlobalOptions& options, const MacAddress& mac, const ConfigChanges& changes) {
  auto session = Start(options);
  if (!session) return kExitUsage;
  ReadResult read;
  const Ending readEnding = Read(*session, mac, read);
  PrintEnding(options, readEnding);
  if (readEnding.outcome.code != OutcomeCode::kCompleted || !read.config) {
    if (options.json) {
      json document;
      AddEnding(document, readEnding);
      PrintJson(document);
    }
    if (readEnding.outcome.code == OutcomeCode::kNoAnswer) {
      PrintNoAnswerHint(*session,
                        ("no module with MAC " + FormatMacText(mac) + " answered").c_str());
    }
    const int code = ExitCodeOf(readEnding.outcome);
    return code == kExitOk ? kExitFailed : code;
  }
  ParamsBlock block = read.config->block;
  ApplyChanges(changes, block);
  const Ending ending = Write(*session, mac, block);
  PrintEnding(options, ending);
  if (options.json) {
    json document;
    AddEnding(document, ending);
    PrintJson(document);
  }
  return ExitCodeOf(ending.outcome);
}

int RunReset(const GlobalOptions& options, const MacAddress& mac) {
  auto session = Start(options);
  if (!session) return kExitUsage;
  ResetResult result;
  const Ending ending = RunAddressed(
      *session, Operation::kReset,
      [&](auto done) { return StartReset(session->context(), mac, std::move(done)); }, result,
      +[](const ResetResult& r) { return r.outcome.code == OutcomeCode::kCompleted && !r.confirmed; });
  PrintEnding(options, ending);
  const bool unconfirmed = ending.outcome.code == OutcomeCode::kCompleted && !result.confirmed;
  if (options.json) {
    json document;
    AddEnding(document, ending);
    if (ending.outcome.code == OutcomeCode::kCompleted) document["confirmed"] = result.confirmed;
    PrintJson(document);
  }
  if (unconfirmed) {
    std::fprintf(stderr,
                 "note: the module did not answer the reset; a resetting module may not, so it "
                 "is taken as done, unconfirmed.\n");
  }
  return ExitCodeOf(ending.outcome);
}

}  // namespace nw::cli
