#include "sim_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "nodewright_version.h"

namespace nw::sim {
namespace {

constexpr int kMaxModules = 65535;
constexpr int kMaxMs = 60 * 60 * 1000;

void AddOptions(CLI::App& app, SimOptions& o, std::vector<std::string>& faults,
                std::string& reply) {
  app.add_option("--modules", o.modules, "Number of simulated modules")
      ->check(CLI::Range(1, kMaxModules));
  app.add_option("--first", o.first, "Number of the first module (names, MACs, IPs count on)")
      ->check(CLI::Range(1, kMaxModules));
  app.add_option("--interface", o.interface, "Network interface to listen and answer on");
  app.add_option("--port", o.port, "Modules' communication port (0 picks a free one)");
  app.add_option("--reply", reply, "How answers travel: broadcast or unicast")
      ->check(CLI::IsMember({"broadcast", "unicast"}));
  app.add_option("--delay", o.delayMs, "Milliseconds every module waits before answering")
      ->check(CLI::Range(0, kMaxMs));
  app.add_option("--foreign-interval", o.foreignIntervalMs,
                 "After the first request, send a datagram without the magic text to the "
                 "requester every MS milliseconds (SIGUSR1 stops them)")
      ->check(CLI::Range(0, kMaxMs));
  app.add_option("--foreign-count", o.foreignCount, "Stop the foreign datagrams after N")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--fault", faults,
                 "[MODULE:]KIND[=VALUE], repeatable. Kinds: silent, duplicate, bad-echo, "
                 "oversized, length=N, other-code[=N], delay=MS. MODULE is the module's place "
                 "in this simulator (1 = first); without it every module misbehaves");
  app.add_flag("--verbose", o.verbose, "One line per request on stderr");
  app.set_version_flag("--version", std::string("nodewright-sim ") + kVersion,
                       "Print the version and exit");
}

bool ReadFaults(const std::vector<std::string>& texts, SimOptions& o, std::string& error) {
  for (const std::string& text : texts) {
    const auto fault = ParseFaultSwitch(text, error);
    if (!fault) return false;
    if (fault->module > o.modules) {
      error = "fault \"" + text + "\": there are only " + std::to_string(o.modules) + " modules";
      return false;
    }
    o.faults.push_back(*fault);
  }
  return true;
}

}  // namespace

ParseOutcome ParseSimOptions(int argc, char** argv, SimOptions& o, int& exitCode,
                             std::string& error) {
  CLI::App app{"nodewright-sim: virtual network modules that answer the module protocol"};
  std::vector<std::string> faults;
  std::string reply = "broadcast";
  AddOptions(app, o, faults, reply);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    exitCode = 0;
    return ParseOutcome::kExit;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    exitCode = 0;
    return ParseOutcome::kExit;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    exitCode = 1;
    return ParseOutcome::kExit;
  }
  o.unicast = reply == "unicast";
  if (o.first + o.modules - 1 > kMaxModules) {
    error = "--first and --modules: module numbers end at " + std::to_string(kMaxModules);
  } else if (o.interface.empty()) {
    error = "--interface: give an interface name";
  } else if (ReadFaults(faults, o, error)) {
    return ParseOutcome::kRun;
  }
  exitCode = 1;
  return ParseOutcome::kExit;
}

std::vector<VirtualModule> MakeModules(const SimOptions& o) {
  std::vector<VirtualModule> modules;
  modules.reserve(static_cast<std::size_t>(o.modules));
  for (int place = 1; place <= o.modules; ++place) {
    ModuleFaults faults;
    faults.delayMs = o.delayMs;
    for (const FaultSwitch& f : o.faults) {
      if (f.module == 0 || f.module == place) ApplyFaultSwitch(f, faults);
    }
    modules.emplace_back(o.first + place - 1, faults);
  }
  return modules;
}

}  // namespace nw::sim
