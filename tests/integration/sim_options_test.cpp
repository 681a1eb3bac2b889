// The simulator's command line as tables: what it refuses (with the reason it gives) and what
// the modules look like for what it accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_options.h"

namespace nw::sim {
namespace {

struct Parsed {
  ParseOutcome outcome;
  int exitCode = 0;
  std::string error;
  SimOptions options;
};

// Hands ParseSimOptions an argv shaped the way main receives it, so every table row can be written
// as just the options. The char pointers point into the strings of the by-value `args`, which
// lives until the function returns.
Parsed Parse(std::vector<std::string> args) {
  // The program name goes first because argv[0] is the program's name, not an option.
  args.insert(args.begin(), "nodewright-sim");
  std::vector<char*> argv;
  // The pointers are taken only after the insert. If an element were inserted later, the vector
  // could reallocate and leave these pointers dangling.
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  p.outcome =
      ParseSimOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.exitCode, p.error);
  return p;
}

// A row passes when parsing ends with kExit and exit code 1, and the message contains the row's
// reason. The match is on a substring, so a row lists only the telling part of the message. For
// example, --modules 3 with a fault on module 4 is refused because the fault names a module past
// the count.
TEST(SimOptions, RefusesBadOptionsWithAReason) {
  const struct {
    std::vector<std::string> args;
    const char* reason;  // part of the message
  } cases[] = {
      {{"--fault", "4294967295:silent"}, "must be a number from 1 to 65535"},
      {{"--modules", "3", "--fault", "4:silent"}, "module 4: there are only 3 modules"},
      {{"--modules", "10", "--fault", "every=11:silent"}, "every=11 chooses no module"},
      {{"--fault", "every=0:silent"}, "N in every=N must be a number from 1 to 65535"},
      {{"--fault", "2:ip=10.0.0"}, "must be an IPv4 address"},
      {{"--interface", "sixteen-bytes-xx"}, "is 16 bytes long; interface names have at most 15"},
      {{"--interface", ""}, "give an interface name"},
      {{"--modules", "-1"}, "Value -1 not in range 1 to 65535"},
      {{"--modules", "0"}, "Value 0 not in range 1 to 65535"},
      {{"--modules", "65536"}, "Value 65536 not in range 1 to 65535"},
      {{"--modules", "2.5"}, "2.5 is not a whole number"},
      {{"--modules", "1e3"}, "1e3 is not a whole number"},
      {{"--first", "65535", "--modules", "2"}, "module numbers end at 65535"},
      {{"--port", "65536"}, "Value 65536 not in range 0 to 65535"},
      {{"--port", "-1"}, "Value -1 not in range 0 to 65535"},
      {{"--delay", "-5"}, "Value -5 not in range 0 to 3600000"},
      {{"--foreign-interval", "5", "--foreign-count", "-1"}, "Value -1 not in range 0 to"},
      {{"--foreign-count", "5"}, "--foreign-count requires --foreign-interval"},
      {{"--reply", "multicast"}, "multicast"},
      {{"--first-ip", "127.0.0.0"}, "is not a host address"},
      {{"--first-ip", "10.0.0.255"}, "is not a host address"},
      {{"--first-ip", "10.0.0"}, "is not a host address"},
      {{"--first-ip", "10.0.0.256"}, "is not a host address"},
      {{"--modules", "2", "--first-ip", "255.255.255.254"}, "run past 255.255.255.254"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(p.outcome, ParseOutcome::kExit);
    EXPECT_EQ(p.exitCode, 1);
    // find() rather than equality, so the wording around the reason can change without breaking
    // the table.
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
  }
}

// Returns the 1-based positions of the silent modules. With no --first these are also their module
// numbers, since numbering then starts at 1.
std::vector<int> SilentPlaces(const std::vector<VirtualModule>& modules) {
  std::vector<int> places;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].faults().silent) places.push_back(static_cast<int>(i) + 1);
  }
  return places;
}

// every=N picks positions N, 2N and so on, and separate switches add up. every=3 plus 10:silent
// over ten modules gives {3, 6, 9, 10}. every=10 over ten modules gives only the last.
TEST(SimOptions, FaultsReachTheModulesTheyChoose) {
  const struct {
    std::vector<std::string> args;
    std::vector<int> silent;
  } cases[] = {
      {{"--modules", "3", "--fault", "2:silent"}, {2}},
      {{"--modules", "3", "--fault", "silent"}, {1, 2, 3}},
      {{"--modules", "1000", "--fault", "every=100:silent"},
       {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
      {{"--modules", "10", "--fault", "every=3:silent", "--fault", "10:silent"}, {3, 6, 9, 10}},
      {{"--modules", "10", "--fault", "every=10:silent"}, {10}},
      {{"--modules", "65535", "--fault", "65535:silent"}, {65535}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    // ASSERT stops the row with the parser's reason instead of building modules from a refused
    // command line.
    ASSERT_EQ(p.outcome, ParseOutcome::kRun) << p.error;
    EXPECT_EQ(SilentPlaces(MakeModules(p.options)), c.silent);
  }
}

// Fault module numbers count positions in the list, not module numbers. With --first 11, "2" is
// the second module (number 12). every=500 over a thousand modules picks positions 500 and 1000.
TEST(SimOptions, ModulesCanBeMadeToShareAnIp) {
  const Parsed p = Parse({"--modules", "1000", "--first", "11", "--fault", "2:ip=192.168.1.111",
                          "--fault", "every=500:ip=10.0.0.7"});
  ASSERT_EQ(p.outcome, ParseOutcome::kRun) << p.error;
  const std::vector<VirtualModule> modules = MakeModules(p.options);
  ASSERT_EQ(modules.size(), 1000u);
  EXPECT_EQ(modules[0].config().ip, modules[1].config().ip);  // module number 11
  EXPECT_EQ(FormatIpv4(modules[0].config().ip), "192.168.1.111");
  EXPECT_EQ(FormatIpv4(modules[499].config().ip), "10.0.0.7");
  EXPECT_EQ(FormatIpv4(modules[999].config().ip), "10.0.0.7");
  EXPECT_NE(modules[2].config().ip, modules[0].config().ip);
}

// The demo runs its modules on lo (127.0.0.1/8): --first-ip gives them addresses there.
TEST(SimOptions, FirstIpNumbersTheModulesOverHostAddresses) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> ips;
  } cases[] = {
      {{"--modules", "3"}, {"192.168.1.101", "192.168.1.102", "192.168.1.103"}},
      {{"--modules", "3", "--first", "154"}, {"192.168.1.254", "192.168.2.1", "192.168.2.2"}},
      {{"--modules", "3", "--first-ip", "127.0.0.101"},
       {"127.0.0.101", "127.0.0.102", "127.0.0.103"}},
      {{"--modules", "3", "--first", "9", "--first-ip", "10.1.1.253"},
       {"10.1.1.253", "10.1.1.254", "10.1.2.1"}},
      {{"--modules", "3", "--first-ip", "127.0.0.101", "--fault", "2:ip=127.0.0.101"},
       {"127.0.0.101", "127.0.0.101", "127.0.0.103"}},
      {{"--modules", "1", "--first-ip", "255.255.255.254"}, {"255.255.255.254"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    ASSERT_EQ(p.outcome, ParseOutcome::kRun) << p.error;
    std::vector<std::string> ips;
    // The addresses are formatted as text so that a failing row prints readable addresses.
    for (const VirtualModule& m : MakeModules(p.options)) ips.push_back(FormatIpv4(m.config().ip));
    EXPECT_EQ(ips, c.ips);
  }
}

// Fifteen bytes is the longest name taken; the first table refuses sixteen. That matches the most
// a Linux interface name can hold.
TEST(SimOptions, TheLongestInterfaceNameIsTaken) {
  const Parsed p = Parse({"--interface", "fifteen-bytes-x"});
  EXPECT_EQ(p.outcome, ParseOutcome::kRun) << p.error;
  EXPECT_EQ(p.options.interface, "fifteen-bytes-x");
}

}  // namespace
}  // namespace nw::sim
