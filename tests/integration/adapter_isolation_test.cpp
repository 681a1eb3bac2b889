// A module behind another adapter is not found: two namespaces, each behind its own veth pair.
#include <gtest/gtest.h>

#include <csignal>

#include "child_process.h"
#include "expected_output.h"
#include "free_port.h"
#include "namespace_link.h"

namespace nw::itest {
namespace {

std::unique_ptr<HelperProcess> StartSim(const NamespaceLink& link,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> argv{NW_SIM_PATH, "--interface", link.moduleInterface()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return std::make_unique<HelperProcess>(link.Inside(argv));
}

RunResult Search(const NamespaceLink& link) {
  return RunProgram({NW_CLI_PATH, "--adapter", link.hostInterface(), "--local-port",
                     std::to_string(FreePort()), "--timeout-ms", "200", "search"},
                    {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}});
}

TEST(AdapterIsolation, EachAdapterFindsOnlyItsOwnModules) {
  NamespaceLink::RemoveStale();
  NamespaceLink a("a");
  if (!a.ok()) GTEST_SKIP() << "network namespaces refused here: " << a.error();
  NamespaceLink b("b");
  ASSERT_TRUE(b.ok()) << b.error();
  // Both answer at the default ports, so only the adapter tells them apart.
  auto simA = StartSim(a, {"--modules", "3"});
  auto simB = StartSim(b, {"--modules", "1", "--first", "10"});
  ASSERT_EQ(simA->firstLine(), "OK port=50000 interface=" + a.moduleInterface());
  ASSERT_EQ(simB->firstLine(), "OK port=50000 interface=" + b.moduleInterface());

  const RunResult viaA = Search(a);
  EXPECT_EQ(viaA.exitCode, 0) << viaA.err;
  EXPECT_EQ(viaA.OutLines(), Lines({kSearching, Row(1), Row(2), Row(3), kSearchDone}));
  const RunResult viaB = Search(b);
  EXPECT_EQ(viaB.exitCode, 0) << viaB.err;
  EXPECT_EQ(viaB.OutLines(), Lines({kSearching, Row(10), kSearchDone}));
}

// Inside the namespace the adapter list is known exactly (the machine's own list changes while
// other tests add and remove links), so the tool runs there and the modules answer from outside.
TEST(AdapterIsolation, AdapterNumberFromTheListChoosesTheLink) {
  NamespaceLink::RemoveStale();
  NamespaceLink a("a");
  if (!a.ok()) GTEST_SKIP() << "network namespaces refused here: " << a.error();
  const RunResult list = RunProgram(a.Inside({NW_CLI_PATH, "adapters"}));
  EXPECT_EQ(list.exitCode, 0) << list.err;
  // Loopback comes last, so a first search with the defaults goes out on the real link.
  EXPECT_EQ(list.OutLines(), Lines({"1." + a.moduleInterface() + " (" + a.moduleAddress() + ")",
                                    "2.lo (127.0.0.1)"}));

  HelperProcess sim({NW_SIM_PATH, "--interface", a.hostInterface(), "--port", "0"});
  ASSERT_EQ(sim.firstLine().rfind("OK port=", 0), 0u) << sim.firstLine();
  const std::string port = sim.firstLine().substr(8, sim.firstLine().find(' ', 8) - 8);
  const RunResult found = RunProgram(a.Inside({NW_CLI_PATH, "--adapter", "1", "--device-port", port,
                                               "--timeout-ms", "200", "--verbose", "search"}),
                                     {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.OutLines(), Lines({kSearching, Row(1), kSearchDone}));
  // The troubleshooting output: the request, the answer with its sender, the bind trace.
  EXPECT_NE(found.err.find("sent 280 bytes to 255.255.255.255:" + port +
                           "\n  0000  4f 52 56 4e 45 54 5f 4d"),
            std::string::npos)
      << found.err;
  EXPECT_NE(found.err.find("received 280 bytes from " + a.hostAddress() + ":" + port),
            std::string::npos)
      << found.err;
  EXPECT_NE(found.err.find("trace: ip:" + a.moduleAddress() + "\t\tmac: "), std::string::npos)
      << found.err;
}

// An adapter without an IPv4 address is listed as 0.0.0.0; the socket then receives on that
// adapter at any address and the modules, answering by broadcast, are still found and read.
TEST(AdapterIsolation, AdapterWithoutIpv4AddressStillReachesItsModules) {
  NamespaceLink::RemoveStale();
  NamespaceLink a("a");
  if (!a.ok()) GTEST_SKIP() << "network namespaces refused here: " << a.error();
  const RunResult flush = RunProgram(a.Inside({"ip", "addr", "flush", "dev", a.moduleInterface()}));
  ASSERT_EQ(flush.exitCode, 0) << flush.err;
  const RunResult list = RunProgram(a.Inside({NW_CLI_PATH, "adapters"}));
  EXPECT_EQ(list.OutLines(),
            Lines({"1." + a.moduleInterface() + " (0.0.0.0)", "2.lo (127.0.0.1)"}));

  HelperProcess sim({NW_SIM_PATH, "--interface", a.hostInterface(), "--port", "0"});
  ASSERT_EQ(sim.firstLine().rfind("OK port=", 0), 0u) << sim.firstLine();
  const std::string port = sim.firstLine().substr(8, sim.firstLine().find(' ', 8) - 8);
  const auto run = [&](std::vector<std::string> command) {
    std::vector<std::string> argv{NW_CLI_PATH, "--adapter",    "1",  "--device-port",
                                  port,        "--timeout-ms", "200"};
    argv.insert(argv.end(), command.begin(), command.end());
    return RunProgram(a.Inside(argv), {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}});
  };
  const RunResult found = run({"search"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.OutLines(), Lines({kSearching, Row(1), kSearchDone}));
  const RunResult read = run({"get", Mac(1)});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.OutLines().front(), kReadOk);
}

TEST(AdapterIsolation, SimulatorEndsCleanlyOnInterrupt) {
  NamespaceLink::RemoveStale();
  NamespaceLink a("a");
  if (!a.ok()) GTEST_SKIP() << "network namespaces refused here: " << a.error();
  auto sim = StartSim(a, {"--port", "0"});
  ASSERT_EQ(sim->firstLine().rfind("OK port=", 0), 0u) << sim->firstLine();
  sim->Signal(SIGINT);
  EXPECT_EQ(sim->Stop(), 0);
}

}  // namespace
}  // namespace nw::itest
