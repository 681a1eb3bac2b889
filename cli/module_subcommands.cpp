// The subcommands on one module or the search: adapters, search, get, set, reset.
#include <memory>

#include "command_support.h"
#include "commands.h"
#include "report/value_text.h"
#include "set_options.h"
#include "subcommand.h"

namespace nw::cli {
namespace {

constexpr char kMacHelp[] = "The module's MAC, e.g. 02:00:00:00:00:01";

// The MAC a one-module subcommand names, or nothing after saying what is wrong with it.
std::optional<MacAddress> ReadMac(const std::string& text) {
  const auto mac = ParseMacArgument(text);
  // Nothing is returned after the message, so the caller exits 2 without opening a session.
  if (!mac) UsageError("MAC \"" + text + "\": six two-digit hex numbers joined by ':' or '-'");
  return mac;
}

// A subcommand on the module a MAC names.
Subcommand OnOneModule(const char* name, const char* summary,
                       const std::function<int(const GlobalOptions&, const MacAddress&)>& run,
                       const std::function<void(CLI::App&)>& more = {}) {
  // The MAC text is shared by both closures: CLI11 writes it during parsing through the option
  // bound in the first lambda, and the run lambda reads it afterwards, with copies of the
  // Subcommand still pointing at the same string.
  auto mac = std::make_shared<std::string>();
  return {name, summary,
          [mac, more](CLI::App& app) {
            // required() makes CLI11 reject the subcommand without a MAC, so run is never called
            // with an empty one.
            app.add_option("MAC", *mac, kMacHelp)->required();
            if (more) more(app);
          },
          [mac, run](const GlobalOptions& o) {
            const auto parsed = ReadMac(*mac);
            // The MAC is parsed only at run time, after main has read the global options, so a bad
            // MAC gets this program's own message and exit code 2.
            return parsed ? run(o, *parsed) : kExitUsage;
          }};
}

Subcommand Search() {
  // The search options are shared the same way: filled in while parsing, read when RunSearch runs.
  auto options = std::make_shared<SearchOptions>();
  return {"search", "Find the modules on the adapter's network",
          [options](CLI::App& app) {
            app.add_flag("--csv", options->csv,
                         "One CSV table (mac,name,ip,warnings) once the search has ended");
            app.add_option("--match", options->match,
                           "Only modules whose name, IP or MAC contains TEXT (any case)");
          },
          [options](const GlobalOptions& o) { return RunSearch(o, *options); }};
}

Subcommand Set() {
  // The set options are kept as typed and turned into ConfigChanges only at run time, since
  // ReadChanges needs the code page that comes from the global options read after parsing.
  auto texts = std::make_shared<SetTexts>();
  return OnOneModule(
      "set", "Change the given fields of a module's configuration",
      [texts](const GlobalOptions& o, const MacAddress& mac) {
        ConfigChanges changes;
        // The cast gives both returns the type int, because kExitUsage is an enumerator while
        // RunSet returns int.
        if (!ReadChanges(*texts, o.codePage, changes)) return static_cast<int>(kExitUsage);
        return RunSet(o, mac, changes);
      },
      [texts](CLI::App& app) { AddSetOptions(app, *texts); });
}

}  // namespace

std::vector<Subcommand> ModuleSubcommands() {
  // main registers these subcommands in this order, ahead of the plan subcommands, and the help
  // and the name lists in messages follow that order.
  return {
      {"adapters", "List the network adapters", [](CLI::App&) {}, RunAdapters},
      Search(),
      OnOneModule("get", "Read a module's configuration", RunGet),
      Set(),
      OnOneModule("reset", "Reset a module", RunReset),
  };
}

}  // namespace nw::cli
