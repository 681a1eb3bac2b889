// nodewright-cli: search, read, write and reset modules from a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

#include "commands.h"
#include "help_format.h"
#include "nodewright_version.h"
#include "output.h"
#include "plan_commands.h"
#include "protocol/defaults.h"
#include "protocol/socket_layer.h"
#include "report/value_text.h"
#include "report/visible_text.h"
#include "text/system_locale.h"
#include "text/text_catalogue.h"

namespace {

using nw::CodePage;
using nw::ConfigChanges;
using nw::cli::GlobalOptions;

struct SetTexts {
  std::optional<std::string> name, mode, ip, mask, gateway, port, targetIp, targetPort;
};

struct Subcommands {
  CLI::App* adapters;
  CLI::App* search;
  CLI::App* get;
  CLI::App* set;
  CLI::App* reset;
};

// The global options as typed; each is checked with a message naming it.
struct GlobalTexts {
  std::optional<std::string> adapter;
  std::string localPort = std::to_string(nw::kDefaultLocalPort);
  std::string devicePort = std::to_string(nw::kDefaultDevicePort);
  std::string timeoutMs = std::to_string(nw::kDefaultReceiveTimeout.count());
  std::optional<std::string> codePage;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& o, GlobalTexts& t) {
  app.add_option("--adapter", t.adapter,
                 "Adapter to use: its number in `adapters` or its interface name (default: 1)");
  app.add_option("--local-port", t.localPort, "The tool's own communication port (1-65535)")
      ->capture_default_str();
  app.add_option("--device-port", t.devicePort, "The modules' communication port (1-65535)")
      ->capture_default_str();
  app.add_option("--code-page", t.codePage,
                 "Windows code page of module names: 874, 932, 936, 949, 950 or 1250-1258 "
                 "(default: GBK in a Chinese locale, 1252 otherwise)");
  app.add_flag("--json", o.json, "One JSON document on stdout");
  app.add_flag("--verbose", o.verbose, "Every datagram and the debug traces on stderr");
  app.add_option("--timeout-ms", t.timeoutMs)->group("");
  // Given twice, the last one counts: scripts can override what a wrapper put first.
  for (const char* name :
       {"--adapter", "--local-port", "--device-port", "--timeout-ms", "--code-page"}) {
    app.get_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
}

void AddSetOptions(CLI::App& set, SetTexts& t) {
  set.add_option("--name", t.name, "Module name (at most 21 bytes in the module code page)");
  set.add_option("--mode", t.mode, "TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3");
  set.add_option("--ip", t.ip, "Module IP address");
  set.add_option("--mask", t.mask, "Subnet mask");
  set.add_option("--gateway", t.gateway, "Default gateway");
  set.add_option("--port", t.port, "Module port (0-65535)");
  set.add_option("--target-ip", t.targetIp, "Target IP address");
  set.add_option("--target-port", t.targetPort, "Target port (0-65535)");
}

Subcommands AddSubcommands(CLI::App& app, std::string& mac, SetTexts& setTexts,
                           nw::cli::SearchOptions& search) {
  Subcommands s{};
  s.adapters = app.add_subcommand("adapters", "List the network adapters");
  s.search = app.add_subcommand("search", "Find the modules on the adapter's network");
  s.get = app.add_subcommand("get", "Read a module's configuration");
  s.set = app.add_subcommand("set", "Change the given fields of a module's configuration");
  s.reset = app.add_subcommand("reset", "Reset a module");
  for (CLI::App* c : {s.get, s.set, s.reset}) {
    c->add_option("MAC", mac, "The module's MAC, e.g. 02:00:00:00:00:01")->required();
  }
  AddSetOptions(*s.set, setTexts);
  s.search->add_flag("--csv", search.csv,
                     "One CSV table (mac,name,ip,warnings) once the search has ended");
  s.search->add_option("--match", search.match,
                       "Only modules whose name, IP or MAC contains TEXT (any case)");
  // Words that name no subcommand are reported by Run, by name.
  app.require_subcommand(0, 1);
  app.allow_extras();
  return s;
}

int UsageError(const std::string& text) {
  std::fprintf(stderr, "nodewright-cli: %s\n", text.c_str());
  return nw::cli::kExitUsage;
}

// Reads one typed value; false after printing what was wrong with it.
template <typename T, typename Parser>
bool Read(const std::optional<std::string>& text, std::optional<T>& out, Parser parse,
          const char* option, const char* expected) {
  if (!text) return true;
  out = parse(*text);
  if (out) return true;
  UsageError(std::string(option) + " \"" + *text + "\": " + expected);
  return false;
}

// A module IP or gateway no module can take; false after printing why.
bool Usable(bool gateway, const std::optional<std::string>& text,
            const std::optional<std::uint32_t>& address, const char* option) {
  if (!address) return true;
  const std::string why = nw::UnusableAddressText(gateway, *address);
  if (why.empty()) return true;
  UsageError(std::string(option) + " \"" + *text + "\": " + why);
  return false;
}

bool ReadChanges(const SetTexts& t, CodePage page, ConfigChanges& c) {
  using namespace nw::cli;
  using namespace nw;
  constexpr const char* kAddress =
      "not an IPv4 address (four numbers 0-255 joined by dots, without leading zeros)";
  constexpr const char* kPort = "not a port (a number 0-65535)";
  const auto name = [page](const std::string& s) { return ParseModuleNameArgument(s, page); };
  if (t.name && !name(*t.name)) {
    UsageError("--name \"" + VisibleText(*t.name) + "\": " + ModuleNameProblem(*t.name, page));
    return false;
  }
  return Read(t.name, c.name, name, "--name", "") &&
         Read(t.mode, c.mode, ParseWorkModeArgument, "--mode",
              "not a work mode (TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3)") &&
         Read(t.ip, c.ip, ParseIpv4Argument, "--ip", kAddress) &&
         Read(t.mask, c.mask, ParseIpv4Argument, "--mask", kAddress) &&
         Read(t.gateway, c.gateway, ParseIpv4Argument, "--gateway", kAddress) &&
         Read(t.port, c.port, ParsePortArgument, "--port", kPort) &&
         Read(t.targetIp, c.targetIp, ParseIpv4Argument, "--target-ip", kAddress) &&
         Read(t.targetPort, c.targetPort, ParsePortArgument, "--target-port", kPort) &&
         Usable(false, t.ip, c.ip, "--ip") && Usable(true, t.gateway, c.gateway, "--gateway");
}

// The language of the locale, and the module code page it implies unless one is given.
bool ReadLanguage(const GlobalTexts& t, GlobalOptions& o) {
  o.language = nw::SystemLanguage();
  o.codePage = nw::SystemCodePage(o.language);
  if (!t.codePage) return true;
  std::optional<CodePage> page;
  if (!Read(t.codePage, page, nw::ParseCodePageArgument, "--code-page",
            "not a code page this program converts (874, 932, 936, 949, 950 or 1250-1258)")) {
    return false;
  }
  o.codePage = *page;
  return true;
}

// The global options' values, or false after saying which one is wrong.
bool ReadGlobals(const GlobalTexts& t, GlobalOptions& o) {
  using namespace nw::cli;
  using namespace nw;
  constexpr const char* kCommPort = "not a communication port (a number 1-65535)";
  if (t.adapter) {
    if (t.adapter->empty()) {
      UsageError("--adapter: empty (give a number from `nodewright-cli adapters` or a name)");
      return false;
    }
    o.adapter = *t.adapter;
  }
  std::optional<std::uint16_t> local, device;
  std::optional<std::uint32_t> timeout;
  const auto timeoutRange = [](const std::string& s) { return ParseNumberArgument(s, 1, 60000); };
  if (!Read(std::optional(t.localPort), local, ParseCommPortArgument, "--local-port", kCommPort) ||
      !Read(std::optional(t.devicePort), device, ParseCommPortArgument, "--device-port",
            kCommPort) ||
      !Read(std::optional(t.timeoutMs), timeout, timeoutRange, "--timeout-ms",
            "not a number of milliseconds from 1 to 60000")) {
    return false;
  }
  o.localPort = *local;
  o.devicePort = *device;
  o.timeoutMs = static_cast<int>(*timeout);
  return ReadLanguage(t, o);
}

int Dispatch(const Subcommands& s, const GlobalOptions& options, const std::string& macText,
             const SetTexts& setTexts, const nw::cli::SearchOptions& searchOptions) {
  using namespace nw::cli;
  using namespace nw;
  if (s.adapters->parsed()) return RunAdapters(options);
  if (s.search->parsed()) return RunSearch(options, searchOptions);
  const auto mac = ParseMacArgument(macText);
  if (!mac) {
    return UsageError("MAC \"" + macText + "\": six two-digit hex numbers joined by ':' or '-'");
  }
  if (s.get->parsed()) return RunGet(options, *mac);
  if (s.reset->parsed()) return RunReset(options, *mac);
  ConfigChanges changes;
  if (!ReadChanges(setTexts, options.codePage, changes)) return kExitUsage;
  return RunSet(options, *mac, changes);
}

int Run(int argc, char** argv) {
  CLI::App app{"nodewright-cli: find network modules, read, write and reset their configuration"};
  app.formatter(std::make_shared<nw::cli::HelpFormatter>());
  GlobalOptions options;
  GlobalTexts globalTexts;
  std::string mac;
  SetTexts setTexts;
  nw::cli::SearchOptions searchOptions;
  const Subcommands subcommands = AddSubcommands(app, mac, setTexts, searchOptions);
  nw::cli::PlanCommands plans;
  nw::cli::AddPlanSubcommands(app, plans);
  AddGlobalOptions(app, options, globalTexts);
  // --help-all is what the manual page and the shell completion are made from.
  app.set_help_all_flag("--help-all", "Print this help with every subcommand's options and exit");
  app.set_version_flag("--version", std::string("nodewright-cli ") + nw::kVersion,
                       "Print the version and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --help-all, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return nw::cli::kExitUsage;
  }
  const std::vector<std::string> extra = app.remaining();
  if (app.get_subcommands().empty()) {
    if (!extra.empty()) {
      return UsageError("unknown subcommand \"" + extra.front() +
                        "\" (adapters, search, get, set, reset, apply, backup)");
    }
    return UsageError(
        "a subcommand is required: adapters, search, get, set, reset, apply or backup");
  }
  if (!extra.empty()) return UsageError("unexpected argument \"" + extra.front() + "\"");
  if (!ReadGlobals(globalTexts, options)) return nw::cli::kExitUsage;
  std::optional<int> code = nw::cli::RunPlanSubcommand(plans, options);
  if (!code) code = Dispatch(subcommands, options, mac, setTexts, searchOptions);
  // Output that did not reach stdout is a failure, whatever the operation did.
  return nw::cli::OutputComplete() ? *code : nw::cli::kExitFailed;
}

}  // namespace

// Anything thrown (out of memory, a library's error) ends the run with a message, not an abort.
int main(int argc, char** argv) {
  const nw::SocketLayer sockets;
  if (!sockets.started()) {
    std::fprintf(stderr, "%s\n",
                 nw::Text(nw::TextId::SocketStartupFailed, nw::Language::kSimplifiedChinese));
    return nw::cli::kExitFailed;
  }
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);  // the catalogue's texts are UTF-8
#endif
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nodewright-cli: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "nodewright-cli: unexpected error\n");
  }
  return nw::cli::kExitFailed;
}
