#include "commands.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "operations/adapter_selection.h"
#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "protocol/codepage.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

namespace nw::cli {
namespace {

using json = nlohmann::ordered_json;

bool StatusIs(const std::string& status, TextId id) { return status == ComposeStatus(Text(id)); }

void PrintLine(const std::string& text) { std::printf("%s\n", text.c_str()); }

void PrintJson(const json& document) {
  PrintLine(document.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Human output: every report as it comes except the cleared Status line, which shows only when
// nothing followed it.
class Printer {
 public:
  explicit Printer(bool json) : json_(json) {}
  void Row(const ModuleRow& r) {
    if (!json_) PrintLine(r.name + "\t" + r.ip + "\t" + r.mac);
    std::fflush(stdout);
  }
  void Status(const std::string& text) {
    if (json_ || text == ComposeStatus("")) return;
    PrintLine(text);
    std::fflush(stdout);
  }
  void Finish(const std::string& finalStatus) {
    if (!json_ && finalStatus == ComposeStatus("")) PrintLine(finalStatus);
  }

 private:
  bool json_;
};

// A session whose rows and reports go to the printer.
struct CliRun {
  explicit CliRun(const GlobalOptions& options)
      : printer(options.json),
        session(
            options, [this](const ModuleRow& r) { printer.Row(r); },
            [this](const std::string& s) { printer.Status(s); }) {}
  Printer printer;
  Session session;
};

// Starts the run: adapter chosen, or the usage error printed.
std::unique_ptr<CliRun> Start(const GlobalOptions& options) {
  auto run = std::make_unique<CliRun>(options);
  std::string error;
  if (!run->session.ChooseAdapter(error)) {
    std::fprintf(stderr, "nodewright-cli: %s\n", error.c_str());
    return nullptr;
  }
  return run;
}

int Finish(CliRun& run, TextId success) {
  const std::string& status = run.session.window().status();
  run.printer.Finish(status);
  if (StatusIs(status, TextId::InvalidCommPort)) return kExitUsage;
  return StatusIs(status, success) ? kExitOk : kExitFailed;
}

void PrintSearchHint(CliRun& run) {
  std::fprintf(stderr,
               "hint: no module answered on adapter %s at local port %u. A firewall dropping "
               "UDP to that port, or the wrong adapter (see: nodewright-cli adapters), is the "
               "usual cause.\n",
               run.session.adapterDescription().c_str(),
               static_cast<unsigned>(run.session.context().localPort));
}

json ModuleJson(const ModuleParams& p) {
  const int mode = (p.workMode >= 0 && p.workMode <= 3) ? p.workMode : 3;
  return {{"name", ModuleBytesToUtf8(p.name)},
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
  line(TextId::ModuleNameLabel, m["name"].get<std::string>());
  line(TextId::WorkModeLabel, m["mode"].get<std::string>());
  line(TextId::ModuleIpLabel, m["ip"].get<std::string>());
  line(TextId::SubnetMaskLabel, m["mask"].get<std::string>());
  line(TextId::GatewayLabel, m["gateway"].get<std::string>());
  line(TextId::ModulePortLabel, std::to_string(m["port"].get<unsigned>()));
  line(TextId::TargetIpLabel, m["target_ip"].get<std::string>());
  line(TextId::TargetPortLabel, std::to_string(m["target_port"].get<unsigned>()));
}

// Puts the module in the list, selected, and reads it.
void ReadModule(CliRun& run, const MacAddress& mac) {
  run.session.window().SelectOnly({"", "", FormatMacText(mac)});
  run.session.Run(OnReadConfig);
}

int Addressed(const GlobalOptions& options, const MacAddress& mac,
              void (*operation)(ExchangeContext&), TextId success) {
  auto run = Start(options);
  if (!run) return kExitUsage;
  run->session.window().SelectOnly({"", "", FormatMacText(mac)});
  run->session.Run(operation);
  const int code = Finish(*run, success);
  if (options.json) PrintJson({{"status", run->session.window().status()}});
  return code;
}

}  // namespace

void ApplyChanges(const ConfigChanges& c, ModuleParams& form) {
  if (c.name) form.name = *c.name;
  if (c.mode) form.workMode = *c.mode;
  if (c.ip) form.moduleIp = *c.ip;
  if (c.mask) form.subnetMask = *c.mask;
  if (c.gateway) form.gateway = *c.gateway;
  if (c.port) form.modulePort = *c.port;
  if (c.targetIp) form.targetIp = *c.targetIp;
  if (c.targetPort) form.targetPort = *c.targetPort;
}

int RunAdapters(const GlobalOptions& options) {
  auto run = std::make_unique<CliRun>(options);
  std::vector<std::string> entries;
  if (EnumerateAdapters(run->session.context(), 0, &entries) != 0) {
    std::fprintf(stderr, "nodewright-cli: the list of network adapters cannot be read\n");
    return kExitFailed;
  }
  if (options.json) {
    PrintJson({{"adapters", entries}});
  } else {
    for (const std::string& e : entries) PrintLine(e);
  }
  return kExitOk;
}

int RunSearch(const GlobalOptions& options) {
  auto run = Start(options);
  if (!run) return kExitUsage;
  run->session.Run(OnSearch);
  const CliWindow& w = run->session.window();
  const int code = Finish(*run, TextId::SearchCompleted);
  if (StatusIs(w.status(), TextId::ReceiveFailed)) PrintSearchHint(*run);
  if (options.json) {
    // Built in place: a search can list a hundred thousand modules.
    json document = {{"modules", json::array()}, {"status", w.status()}};
    json::array_t& modules = document["modules"].get_ref<json::array_t&>();
    modules.reserve(w.rows().size());
    for (const ModuleRow& r : w.rows()) {
      json& module = modules.emplace_back(json::object());
      module["name"] = r.name;
      module["ip"] = r.ip;
      module["mac"] = r.mac;
    }
    PrintJson(document);
  }
  if (code == kExitUsage) return code;
  return w.rows().empty() ? kExitFailed : kExitOk;
}

int RunGet(const GlobalOptions& options, const MacAddress& mac) {
  auto run = Start(options);
  if (!run) return kExitUsage;
  ReadModule(*run, mac);
  const CliWindow& w = run->session.window();
  const int code = Finish(*run, TextId::ReadSucceeded);
  if (options.json) {
    json document = {{"status", w.status()}};
    if (code == kExitOk) document["module"] = ModuleJson(w.form());
    PrintJson(document);
  } else if (code == kExitOk) {
    PrintModuleText(w.form());
  }
  return code;
}

int RunSet(const GlobalOptions& options, const MacAddress& mac, const ConfigChanges& changes) {
  auto run = Start(options);
  if (!run) return kExitUsage;
  CliWindow& w = run->session.window();
  ReadModule(*run, mac);
  if (!StatusIs(w.status(), TextId::ReadSucceeded)) {
    const int code = Finish(*run, TextId::ReadSucceeded);
    if (options.json) PrintJson({{"status", w.status()}});
    return code == kExitOk ? kExitFailed : code;
  }
  ModuleParams form = w.form();
  ApplyChanges(changes, form);
  w.SetForm(form);
  run->session.Run(OnWriteConfig);
  const int code = Finish(*run, TextId::WriteSucceeded);
  if (options.json) PrintJson({{"status", w.status()}});
  return code;
}

int RunReset(const GlobalOptions& options, const MacAddress& mac) {
  return Addressed(options, mac, OnResetModule, TextId::ResetSuccessful);
}

}  // namespace nw::cli
