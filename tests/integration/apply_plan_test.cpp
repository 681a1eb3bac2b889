// `apply` and `backup` against the simulator, one table of cases, each run over the loopback
// adapter and over a veth link into a network namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "child_process.h"
#include "expected_output.h"
#include "free_port.h"
#include "host/adapters.h"
#include "namespace_link.h"
#include "operations/conflicts.h"
#include "operations/segment_session.h"

namespace nw::itest {
namespace {

// One run of nodewright-cli. "{plan}" in args is the step's plan file, "{dir}" the test's folder.
struct PlanStep {
  std::vector<std::string> args;
  int exitCode;
  Lines moduleLines = {};   // the per-module lines, in any order (they come as modules end)
  std::string outHas = "";  // a text stdout must contain
  std::string errHas = "";  // a text stderr must contain
  int writes = -1;          // write requests the simulator heard; -1: any
  std::string plan = "";    // the plan file's text, when the step has one
  const char* planName = "plan.csv";
  int resets = 0;  // reset requests the simulator heard
};

struct PlanCase {
  const char* name;
  std::vector<std::string> sim;
  std::vector<PlanStep> steps;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

const std::string kThreeChanges = "mac,name,ip,port\n" + Mac(1) + ",Pump 1,10.0.0.1,1234\n" +
                                  Mac(2) + ",,10.0.0.2,\n" + Mac(3) + ",\"Tank, \"\"big\"\"\",,\n";

const std::string kNewIps = "mac,ip\n" + Mac(1) + ",10.0.0.1\n" + Mac(2) + ",10.0.0.2\n";

Config With(int n, void (*change)(Config&)) {
  Config c = Config::Of(n);
  change(c);
  return c;
}

// Each plan has one problem at line 3 (line 2 in the JSON one).
std::vector<PlanStep> BadPlanSteps() {
  const auto bad = [](const std::string& plan, const std::string& says,
                      const char* name = "bad.csv") {
    return PlanStep{{"apply", "{plan}"}, 2, {}, "", says, 0, plan, name};
  };
  const std::string head = "mac,ip,mask\n" + Mac(1) + ",10.0.0.1,\n";
  return {
      bad(head + Mac(1) + ",10.0.0.9,\n", "bad.csv:3: this MAC is already planned at line 2"),
      bad(head + Mac(2) + ",10.0.0.1,\n", "bad.csv:3: ip is already given to another module"),
      bad(head + Mac(2) + ",10.0.0.0,255.255.255.0\n", "bad.csv:3: ip is the network address"),
      bad(head + Mac(2) + ",10.0.0.255,255.255.255.0\n", "bad.csv:3: ip is the broadcast address"),
      bad(head + Mac(2) + ",10.0.0.2,255.0.255.0\n", "bad.csv:3: mask: not a subnet mask"),
      bad(head + Mac(2) + ",10.0.0.300,\n", "bad.csv:3: ip \"10.0.0.300\""),
      bad(head + Mac(2) + ",10.0.0.2,,extra\n", "bad.csv:3: 4 cells where the header has 3"),
      bad("[\n  {\"mac\": \"" + Mac(1) + "\", \"port\": 70000}\n]", "bad.json:2: port \"70000\"",
          "bad.json"),
      PlanStep{{"apply", "{dir}/missing.csv"}, 2, {}, "", "missing.csv: cannot be read", 0},
      PlanStep{{"--local-port", "0", "apply", "{plan}"},
               2,
               {},
               "",
               "--local-port \"0\": not a communication port",
               0,
               "mac\n" + Mac(1) + "\n"},
      PlanStep{{"--adapter", "99", "apply", "{plan}"},
               2,
               {},
               "",
               "--adapter 99: no such adapter",
               0,
               "mac\n" + Mac(1) + "\n"},
      PlanStep{{"--adapter", "99", "backup", "{dir}/b.json"}, 2, {}, "", "no such adapter", 0},
  };
}

const std::vector<PlanCase> kCases = {
    {"AllSetAndVerified",
     {"--modules", "3"},
     {{{"apply", "{plan}"},
       0,
       {Mac(1) + " set name,ip,port", Mac(2) + " set ip", Mac(3) + " set name"},
       "apply: 3 modules, 3 set, 0 unchanged, 0 not set; ",
       "",
       3,
       kThreeChanges},
      {{"get", Mac(3)}, 0, {}, "Module Name: Tank, \"big\""},
      {{"get", Mac(1)},
       0,
       {},
       With(1,
            [](Config& c) {
              c.name = "Pump 1";
              c.ip = "10.0.0.1";
              c.port = "1234";
            })
           .Printed()[5]},
      {{"apply", "{plan}"},
       0,
       {Mac(1) + " unchanged", Mac(2) + " unchanged", Mac(3) + " unchanged"},
       "3 unchanged",
       "",
       0,
       kThreeChanges}}},
    {"SilentModuleIsNamedAndTheOthersSet",
     {"--modules", "3", "--fault", "2:silent"},
     {{{"apply", "{plan}"},
       1,
       {Mac(1) + " set name,ip,port", Mac(2) + " no_answer", Mac(3) + " set name"},
       "not set: " + Mac(2) + " (no_answer)",
       "",
       2,
       kThreeChanges}}},
    {"AlteredEchoIsAFailedWrite",
     {"--modules", "2", "--fault", "2:bad-echo"},
     {{{"apply", "{plan}"},
       1,
       {Mac(1) + " set ip", Mac(2) + " write_failed ip"},
       "not set: " + Mac(2) + " (write_failed)",
       "",
       2,
       kNewIps}}},
    {"DryRunWritesNothing",
     {"--modules", "2"},
     {{{"apply", "--dry-run", "{plan}"},
       0,
       {Mac(1) + " would_change ip 192.168.1.101 -> 10.0.0.1",
        Mac(2) + " would_change ip 192.168.1.102 -> 10.0.0.2"},
       "apply --dry-run: 2 modules, 2 would change",
       "",
       0,
       kNewIps},
      {{"get", Mac(1)}, 0, {}, "Module IP: 192.168.1.101"}}},
    {"ReadAnsweredWithLength40WritesNothing",
     {"--modules", "2", "--fault", "1:length=40"},
     {{{"apply", "{plan}"}, 1, {Mac(1) + " read_failed", Mac(2) + " set ip"}, "", "", 1, kNewIps}}},
    {"ResetAfterAVerifiedWrite",
     {"--modules", "2"},
     {{{"apply", "--reset", "{plan}"},
       0,
       {Mac(1) + " set ip", Mac(2) + " set ip"},
       "",
       "",
       2,
       kNewIps,
       "plan.csv",
       2}}},
    {"JsonDocumentWithStableOutcomes",
     {"--modules", "2", "--fault", "2:silent"},
     {{{"apply", "{plan}", "--json"},
       1,
       {},
       R"("modules":[{"mac":")" + Mac(1) +
           R"(","line":2,"outcome":"set","written":true,"changes":{"ip":{"from":"192.168.1.101",)"
           R"("to":"10.0.0.1"}}},{"mac":")" +
           Mac(2) + R"(","line":3,"outcome":"no_answer","written":false,"changes":{}}])",
       "",
       1,
       kNewIps},
      // The document ends with a word of the one outcome list.
      {{"apply", "{plan}", "--json"}, 1, {}, R"(,"outcome":"failed"})", "", 0, kNewIps}}},
    {"BackupIsAPlanThatRestores",
     {"--modules", "3"},
     {{{"backup", "{dir}/saved.json"},
       0,
       {Mac(1) + " read", Mac(2) + " read", Mac(3) + " read"},
       "backup: 3 of 3 modules written",
       "",
       0},
      {{"backup", "{dir}/saved.csv"}, 0, {}, "backup: 3 of 3 modules written", "", 0},
      {{"apply", "{plan}"}, 0, {}, "3 set", "", 3, kThreeChanges},
      {{"apply", "{dir}/saved.json"},
       0,
       {Mac(1) + " set name,ip,port", Mac(2) + " set ip", Mac(3) + " set name"},
       "",
       "",
       3},
      {{"apply", "--dry-run", "{dir}/saved.csv"},
       0,
       {Mac(1) + " unchanged", Mac(2) + " unchanged", Mac(3) + " unchanged"},
       "",
       "",
       0}}},
    {"BadPlansSendNothing", {"--modules", "2"}, BadPlanSteps()},
};

enum class Link { kLoopback, kNamespace };

void PrintTo(Link link, std::ostream* os) {
  *os << (link == Link::kLoopback ? "loopback" : "namespace");
}

int Count(const std::string& log, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

Lines ModuleLines(const RunResult& r) {
  Lines lines;
  for (const std::string& line : r.OutLines()) {
    if (line.rfind("02:", 0) == 0) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A folder for plan files, the link (loopback, or a namespace veth link made here) and the two
// programs on it.
class PlanRig {
 public:
  explicit PlanRig(Link link) {
    dir_ = std::filesystem::temp_directory_path() /
           ("nw-plan-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs_));
    std::filesystem::create_directories(dir_);
    if (link == Link::kLoopback) return;
    NamespaceLink::RemoveStale();
    link_ = std::make_unique<NamespaceLink>("p");
  }
  ~PlanRig() { std::filesystem::remove_all(dir_); }
  PlanRig(const PlanRig&) = delete;
  PlanRig& operator=(const PlanRig&) = delete;

  // Why the link could not be made; empty when it is there.
  std::string refused() const { return link_ && !link_->ok() ? link_->error() : ""; }
  std::string hostInterface() const { return link_ ? link_->hostInterface() : "lo"; }

  std::unique_ptr<HelperProcess> StartSim(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{
        NW_SIM_PATH, "--interface", link_ ? link_->moduleInterface() : "lo",
        "--port",    "0",           "--verbose"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<HelperProcess>(link_ ? link_->Inside(argv) : argv, true);
  }

  RunResult RunCli(const PlanStep& step, const std::string& devicePort) const {
    if (!step.plan.empty()) std::ofstream(dir_ / step.planName, std::ios::binary) << step.plan;
    std::vector<std::string> argv{NW_CLI_PATH,
                                  "--adapter",
                                  hostInterface(),
                                  "--device-port",
                                  devicePort,
                                  "--local-port",
                                  std::to_string(FreePort()),
                                  "--timeout-ms",
                                  "200"};
    for (const std::string& a : step.args) argv.push_back(Expand(a, step));
    return RunProgram(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}});
  }

 private:
  std::string Expand(std::string arg, const PlanStep& step) const {
    if (arg == "{plan}") return (dir_ / step.planName).string();
    const std::size_t at = arg.find("{dir}");
    if (at != std::string::npos) arg.replace(at, 5, dir_.string());
    return arg;
  }

  static inline int runs_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<NamespaceLink> link_;
};

std::string PortOf(const HelperProcess& sim) {
  const std::string& ready = sim.firstLine();
  return ready.rfind("OK port=", 0) == 0 ? ready.substr(8, ready.find(' ', 8) - 8) : "";
}

class ApplyPlanTest : public ::testing::TestWithParam<std::tuple<Link, PlanCase>> {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<PlanRig>(std::get<0>(GetParam()));
    if (!rig_->refused().empty()) GTEST_SKIP() << "network namespaces refused: " << rig_->refused();
  }
  std::unique_ptr<PlanRig> rig_;
};

TEST_P(ApplyPlanTest, RunsAsExpected) {
  const PlanCase& c = std::get<1>(GetParam());
  auto sim = rig_->StartSim(c.sim);
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const PlanStep& step = c.steps[i];
    const RunResult r = rig_->RunCli(step, port);
    const std::string simLog = sim->ReadErr();
    SCOPED_TRACE("step " + std::to_string(i + 1) + "\nstdout:\n" + r.out + "stderr:\n" + r.err +
                 "simulator:\n" + simLog);
    EXPECT_EQ(r.exitCode, step.exitCode);
    if (!step.moduleLines.empty()) {
      Lines expected = step.moduleLines;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ModuleLines(r), expected);
    }
    EXPECT_NE(r.out.find(step.outHas), std::string::npos);
    EXPECT_NE(r.err.find(step.errHas), std::string::npos);
    if (step.writes >= 0) {
      EXPECT_EQ(Count(simLog, "write request"), step.writes);
    }
    EXPECT_EQ(Count(simLog, "reset request"), step.resets);
    if (step.exitCode == 2) {
      EXPECT_EQ(Count(simLog, " request (0x"), 0) << "a bad plan sends nothing";
    }
  }
  EXPECT_EQ(sim->Stop(), 0);
}

// A plan may give a module the IP another module already has (only two entries of one plan may
// not share one). The search afterwards flags both, and every simulated module lies outside the
// adapter's subnet (192.168.1.x against 127/8 or the link's /24).
class SharedIpTest : public ::testing::TestWithParam<Link> {};

TEST_P(SharedIpTest, ModulesSharingAnIpAreFlaggedAfterTheSearch) {
  const PlanRig rig(GetParam());
  if (!rig.refused().empty()) GTEST_SKIP() << "network namespaces refused: " << rig.refused();
  auto sim = rig.StartSim({"--modules", "3"});
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  const PlanStep share{
      {"apply", "{plan}"}, 0, {}, "", "", 1, "mac,ip\n" + Mac(3) + "," + ModuleIp(1) + "\n"};
  const RunResult r = rig.RunCli(share, port);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const AdapterChoice choice = ChooseAdapter(rig.hostInterface());
  ASSERT_TRUE(choice.adapter.has_value());
  SessionOptions options;
  options.adapter = *choice.adapter;
  options.devicePort = static_cast<std::uint16_t>(std::stoi(port));
  options.localPort = FreePort();
  options.receiveTimeout = std::chrono::milliseconds(200);
  SegmentSession session(options);
  const SearchReport found = session.Search();
  ASSERT_EQ(found.modules.size(), 3u) << OutcomeName(found.ending.outcome.code);
  std::optional<AdapterSubnet> subnet;
  const auto adapters = ListNetworkAdapters();
  ASSERT_TRUE(adapters.has_value());
  for (const NetworkAdapter& a : *adapters) {
    if (a.device == rig.hostInterface()) subnet = AdapterSubnetOf(a.ip, a.mask);
  }
  ASSERT_TRUE(subnet.has_value());
  EXPECT_EQ(found.subnet, subnet) << "the session finds conflicts with the adapter's own subnet";
  const std::vector<ModuleConflicts>& flags = found.conflicts;
  int sharing = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const bool shares = found.modules[i].ip == ModuleIp(1);
    sharing += shares ? 1 : 0;
    EXPECT_EQ(flags[i].sharedWith, shares ? 1u : 0u) << found.modules[i].ip;
    EXPECT_TRUE(flags[i].outsideSubnet) << found.modules[i].ip;
  }
  EXPECT_EQ(sharing, 2);
  EXPECT_EQ(sim->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, SharedIpTest, ::testing::Values(Link::kLoopback, Link::kNamespace),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           return std::string(info.param == Link::kLoopback ? "Loopback"
                                                                            : "Namespace");
                         });

std::string CaseName(const ::testing::TestParamInfo<ApplyPlanTest::ParamType>& info) {
  const char* link = std::get<0>(info.param) == Link::kLoopback ? "Loopback_" : "Namespace_";
  return link + std::string(std::get<1>(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyPlanTest,
                         ::testing::Combine(::testing::Values(Link::kLoopback, Link::kNamespace),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

}  // namespace
}  // namespace nw::itest
