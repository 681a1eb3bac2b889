#include "commands.h"

#include "command_support.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "dialog/status_text.h"
#include "dialog/text_catalogue.h"
#include "operations/adapter_selection.h"
#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "output.h"
#include "protocol/codepage.h"
#include "terminal_text.h"

namespace nw::cli {
namespace {

void PrintJson(const json& document) {
  PrintLine(document.dump(-1, ' ', false, json::error_handler_t::replace));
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
      [&](auto done) { return StartWrite(session.context(), mac, block, std::move(done)); }, result,
      +[](const WriteResult& r) { return r.outcome.code == OutcomeCode::kNoAnswer; });
}

}  // namespace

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
    PrintNoAnswerHint(*session, "no module with MAC " + FormatMacText(mac) + " answered");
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
      PrintNoAnswerHint(*session, "no module with MAC " + FormatMacText(mac) + " answered");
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
      +[](const ResetResult& r) {
        return r.outcome.code == OutcomeCode::kCompleted && !r.confirmed;
      });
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
