// nodewright-cli: search, read, write and reset modules from a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

#include "command_support.h"
#include "commands.h"
#include "help_format.h"
#include "nodewright_version.h"
#include "output.h"
#include "protocol/defaults.h"
#include "protocol/socket_layer.h"
#include "report/value_text.h"
#include "subcommand.h"
#include "text/system_locale.h"
#include "text/text_catalogue.h"

namespace {

using nw::CodePage;
using nw::cli::GlobalOptions;
using nw::cli::UsageError;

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

// "adapters, search, ..., backup": the subcommands' names, for a message.
std::string NameList(const std::vector<nw::cli::Subcommand>& subcommands, const char* last) {
  std::string list;
  for (std::size_t i = 0; i < subcommands.size(); ++i) {
    if (i > 0) list += i + 1 == subcommands.size() ? last : ", ";
    list += subcommands[i].name;
  }
  return list;
}

int Run(int argc, char** argv) {
  CLI::App app{"nodewright-cli: find network modules, read, write and reset their configuration"};
  app.formatter(std::make_shared<nw::cli::HelpFormatter>());
  GlobalOptions options;
  GlobalTexts globalTexts;
  std::vector<nw::cli::Subcommand> subcommands = nw::cli::ModuleSubcommands();
  for (nw::cli::Subcommand& plan : nw::cli::PlanSubcommands()) subcommands.push_back(plan);
  std::vector<CLI::App*> apps;
  for (const nw::cli::Subcommand& sub : subcommands) {
    apps.push_back(app.add_subcommand(sub.name, sub.summary));
    sub.addOptions(*apps.back());
  }
  // Words that name no subcommand are reported below, by name.
  app.require_subcommand(0, 1);
  app.allow_extras();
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
      return UsageError("unknown subcommand \"" + extra.front() + "\" (" +
                        NameList(subcommands, ", ") + ")");
    }
    return UsageError("a subcommand is required: " + NameList(subcommands, " or "));
  }
  if (!extra.empty()) return UsageError("unexpected argument \"" + extra.front() + "\"");
  if (!ReadGlobals(globalTexts, options)) return nw::cli::kExitUsage;
  int code = nw::cli::kExitUsage;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (apps[i]->parsed()) code = subcommands[i].run(options);
  }
  // Output that did not reach stdout is a failure, whatever the operation did.
  return nw::cli::OutputComplete() ? code : nw::cli::kExitFailed;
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
