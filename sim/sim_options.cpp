/*
 * Turns the command line into SimOptions and then into the list of modules. CLI11 writes most
 * options straight into the SimOptions, while --fault, --reply and --first-ip are collected as
 * text and checked only after parsing, because those checks need the final module count.
 * ParseSimOptions runs these cross-checks in a fixed order and stops at the first one that fails.
 * MakeModules then builds one module per place, giving each the faults whose WHICH chooses that
 * place.
 */
#include "sim_options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

#include "nodewright_version.h"

namespace nw::sim {
namespace {

// Module numbers run from 1 up to this, the two bytes a MAC holds.
constexpr int kMaxModuleNumber = static_cast<int>(kMaxModules);
// One hour in milliseconds (3,600,000), the ceiling for every delay and interval option.
constexpr int kMaxMs = 60 * 60 * 1000;
constexpr int kMaxCount = 2147483647;
// Linux keeps IFNAMSIZ - 1 bytes of an interface name and cuts a longer one.
constexpr std::size_t kMaxInterfaceName = 15;

// Decimal digits with an optional minus sign (the range check then names a negative number).
const CLI::Validator kWholeNumber(
    [](const std::string& text) -> std::string {
      // Skips a leading minus so "-5" passes here and the range check then names it, while "-"
      // alone or "" fail because no digit follows.
      const std::size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
      const bool whole =
          text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
      return whole ? std::string() : text + " is not a whole number";
    },
    "INT");

// A whole number from `low` to `high`, checked on the text before it is converted.
CLI::Option* Counted(CLI::Option* option, int low, int high) {
  // The text check runs first, so "1.5" or "abc" get the whole-number message instead of a
  // conversion error.
  return option->check(kWholeNumber)->check(CLI::Range(low, high));
}

void AddOptions(CLI::App& app, SimOptions& o, std::vector<std::string>& faults, std::string& reply,
                std::string& firstIp) {
  Counted(app.add_option("--modules", o.modules, "Number of simulated modules"), 1,
          kMaxModuleNumber);
  Counted(
      app.add_option("--first", o.first, "Number of the first module (names, MACs, IPs count on)"),
      1, kMaxModuleNumber);
  // Kept as text and converted by ReadFirstIp after parsing, since whether the address range fits
  // depends on --modules.
  app.add_option("--first-ip", firstIp,
                 "IP of the first module (a host address, last part 1-254); the others count on "
                 "from it over host addresses. Default 192.168.1.101 for module number 1");
  app.add_option("--interface", o.interface,
                 "Network interface to listen and answer on (at most 15 bytes)");
  Counted(app.add_option("--port", o.port, "Modules' communication port (0 picks a free one)"), 0,
          65535);
  app.add_option("--reply", reply, "How answers travel: broadcast or unicast")
      ->check(CLI::IsMember({"broadcast", "unicast"}));
  Counted(app.add_option("--delay", o.delayMs, "Milliseconds every module waits before answering"),
          0, kMaxMs);
  auto* interval = Counted(
      app.add_option("--foreign-interval", o.foreignIntervalMs,
                     "After the first request, send a datagram without the magic text to the "
                     "requester every MS milliseconds (SIGUSR1 stops them)"),
      0, kMaxMs);
  // needs() makes CLI11 refuse --foreign-count unless --foreign-interval is given too.
  Counted(app.add_option("--foreign-count", o.foreignCount, "Stop the foreign datagrams after N"),
          0, kMaxCount)
      ->needs(interval);
  app.add_option("--fault", faults,
                 "[WHICH:]KIND[=VALUE], repeatable. Kinds: silent, duplicate, bad-echo, "
                 "oversized, length=N, other-code[=N], delay=MS, ip=A.B.C.D (the module starts "
                 "with that IP: give two modules one to make them share it), mac-of=N (the module "
                 "answers as module N's MAC). WHICH is a module's "
                 "place in this simulator (1 = first) or every=N for every Nth module (N, 2N, "
                 "...); without it every module gets the fault. Examples: 7:silent, "
                 "every=100:silent, 2:ip=192.168.1.101");
  app.add_flag("--verbose", o.verbose, "One line per request on stderr");
  app.set_version_flag("--version", std::string("nodewright-sim ") + kVersion,
                       "Print the version and exit");
}

// Why a switch chooses no module of this simulator; nothing when it chooses one.
std::optional<std::string> ChoosesNone(const FaultSwitch& fault, int modules) {
  // A switch chooses nothing when its place or its every=N exceeds the module count; with 10
  // modules, every=10 picks module 10 but every=11 picks none.
  const auto count = static_cast<std::uint32_t>(modules);
  const std::string there = "there are only " + std::to_string(modules) + " modules";
  if (fault.module > count) return "module " + std::to_string(fault.module) + ": " + there;
  if (fault.every > count) {
    return "every=" + std::to_string(fault.every) + " chooses no module: " + there;
  }
  return std::nullopt;
}

// Stops at the first switch that does not parse or chooses no module. The valid switches are kept
// in the order given, which is the order MakeModules applies them in.
bool ReadFaults(const std::vector<std::string>& texts, SimOptions& o, std::string& error) {
  for (const std::string& text : texts) {
    const auto fault = ParseFaultSwitch(text, error);
    if (!fault) return false;
    if (const auto why = ChoosesNone(*fault, o.modules)) {
      error = "fault \"" + text + "\": " + *why;
      return false;
    }
    o.faults.push_back(*fault);
  }
  return true;
}

// Why the interface name cannot be used as given; nothing when it can.
std::optional<std::string> RefuseInterface(const std::string& name) {
  if (name.empty()) return "--interface: give an interface name";
  if (name.size() > kMaxInterfaceName) {
    return "--interface: \"" + name + "\" is " + std::to_string(name.size()) +
           " bytes long; interface names have at most " + std::to_string(kMaxInterfaceName);
  }
  return std::nullopt;
}

// Reads --first-ip into the options. Nothing, or why it was refused.
std::optional<std::string> ReadFirstIp(const std::string& text, SimOptions& o) {
  if (text.empty()) return std::nullopt;
  const auto ip = ParseAddress(text);
  // The last octet; 0 and 255 are refused because HostAddressAfter counts only hosts 1 to 254.
  const std::uint32_t host = ip ? (*ip & 0xFF) : 0;
  if (!ip || host == 0 || host == 255) {
    return "--first-ip: \"" + text + "\" is not a host address such as 127.0.0.101";
  }
  const auto modules = static_cast<std::uint32_t>(o.modules);
  if (HostAddressAfter(*ip, modules - 1) < *ip) {
    return "--first-ip: " + std::to_string(modules) + " modules from " + text +
           " run past 255.255.255.254";
  }
  o.firstIp = *ip;
  return std::nullopt;
}

}  // namespace

ParseOutcome ParseSimOptions(int argc, char** argv, SimOptions& o, int& exitCode,
                             std::string& error) {
  CLI::App app{"nodewright-sim: virtual network modules that answer the module protocol"};
  std::vector<std::string> faults;
  std::string reply = "broadcast";
  std::string firstIp;
  AddOptions(app, o, faults, reply, firstIp);
  try {
    // Throws for --help, --version and every usage error, handled in that order below.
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
  // Both values are at most 65535, so the sum cannot overflow an int; --first 65000 with --modules
  // 600 would end at 65599 and is refused.
  if (o.first + o.modules - 1 > kMaxModuleNumber) {
    error = "--first and --modules: module numbers end at " + std::to_string(kMaxModules);
  } else if (const auto why = RefuseInterface(o.interface)) {
    error = *why;
  } else if (const auto ipWhy = ReadFirstIp(firstIp, o)) {
    error = *ipWhy;
  } else if (ReadFaults(faults, o, error)) {
    return ParseOutcome::kRun;
  }
  exitCode = 1;
  return ParseOutcome::kExit;
}

std::vector<VirtualModule> MakeModules(const SimOptions& o) {
  std::vector<VirtualModule> modules;
  modules.reserve(static_cast<std::size_t>(o.modules));
  // place is the module's 1-based position in this simulator, which fault switches refer to; its
  // number is o.first + place - 1, so --first 5 makes place 1 module 5.
  for (int place = 1; place <= o.modules; ++place) {
    ModuleFaults faults;
    // Starts from --delay; the fault switches are applied after it.
    faults.delayMs = o.delayMs;
    // The faults come after: an ip fault still gives its module the address it names.
    if (o.firstIp) faults.ip = HostAddressAfter(*o.firstIp, static_cast<std::uint32_t>(place - 1));
    for (const FaultSwitch& f : o.faults) {
      if (AppliesTo(f, static_cast<std::uint32_t>(place))) ApplyFaultSwitch(f, faults);
    }
    modules.emplace_back(o.first + place - 1, faults);
  }
  return modules;
}

}  // namespace nw::sim
