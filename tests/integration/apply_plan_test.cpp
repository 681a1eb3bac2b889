// `apply` and `backup` against the simulator, one table of cases, each run over the loopback
// adapter and over a veth link into a network namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "child_process.h"
#include "expected_output.h"
#include "free_port.h"
#include "host/adapters.h"
#include "host/run_lock.h"
#include "namespace_link.h"
#include "operations/conflicts.h"
#include "operations/segment_session.h"

namespace nw::itest {
namespace {

// One run of nodewright-cli. "{plan}" in args is the step's plan file, "{dir}" the test's folder.
struct PlanStep {
  // Cases build steps positionally, so the order of these fields is the order of values in every
  // table entry; a new field added at the end keeps existing entries valid. Expand also replaces
  // "{taken-port}" in args.
  std::vector<std::string> args;
  // Cases use 0 when every module succeeds, 1 when a module fails, is refused or the output fails,
  // and 2 when the plan or an option is refused. On 2 the test also demands that the simulator
  // heard no request.
  int exitCode;
  Lines moduleLines = {};   // the per-module lines, in any order (they come as modules end)
  std::string outHas = "";  // a text stdout must contain
  std::string errHas = "";  // a text stderr must contain
  int writes = -1;          // write requests the simulator heard; -1: any
  std::string plan = "";    // the plan file's text, when the step has one
  // File name the plan is written under and that "{plan}" expands to. Messages name it, as in
  // "bad.csv:3:" in BadPlanSteps.
  const char* planName = "plan.csv";
  // Checked on every step, so leaving it 0 asserts that no reset was sent.
  int resets = 0;                 // reset requests the simulator heard
  std::string errLacks = "";      // a text stderr must not contain; empty: nothing
  // RunCli wraps the command in sh so the shell sends stdout to /dev/full, where every write fails
  // with "No space left on device".
  bool stdoutToFullDisk = false;  // stdout goes to /dev/full
};

// One simulator runs for the whole case (sim holds its extra arguments). The steps run against it
// in order, so later steps see the modules as earlier steps left them.
struct PlanCase {
  const char* name;
  std::vector<std::string> sim;
  std::vector<PlanStep> steps;
};

// Gives gtest the case name to print instead of the struct's bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// Module 1 gets three values and module 2 only an ip, since empty cells change nothing (the
// expected "set ip"). Module 3 gets a quoted name holding a comma and doubled quotes, which the
// later get prints as Tank, "big".
const std::string kThreeChanges = "mac,name,ip,port\n" + Mac(1) + ",Pump 1,10.0.0.1,1234\n" +
                                  Mac(2) + ",,10.0.0.2,\n" + Mac(3) + ",\"Tank, \"\"big\"\"\",,\n";

const std::string kNewIps = "mac,ip\n" + Mac(1) + ",10.0.0.1\n" + Mac(2) + ",10.0.0.2\n";

// Takes a plain function pointer, so the captureless lambdas in kCases convert to it.
Config With(int n, void (*change)(Config&)) {
  Config c = Config::Of(n);
  change(c);
  return c;
}

// A plan of `n` modules that each keep every value.
std::string ManyModules(int n) {
  // With "mac" as the only column, every other value is left as it is.
  std::string plan = "mac\n";
  for (int i = 1; i <= n; ++i) {
    char mac[20];
    // Splits i into two bytes: i = 300 (0x12C) gives 02:00:00:01:01:2C. The buffer holds the 18
    // characters plus the terminator.
    std::snprintf(mac, sizeof mac, "02:00:00:01:%02X:%02X\n", (i >> 8) & 0xFF, i & 0xFF);
    plan += mac;
  }
  return plan;
}

// Each plan has one problem at line 3 (line 2 in the JSON one).
std::vector<PlanStep> BadPlanSteps() {
  // Each bad step expects exit 2, zero writes and the message in stderr. outHas stays empty, which
  // matches any stdout.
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
      bad(head + Mac(2) + ",010.0.0.3,\n", "bad.csv:3: ip \"010.0.0.3\": not an IPv4 address"),
      bad(head + Mac(2) + ",127.0.0.3,\n", "bad.csv:3: ip \"127.0.0.3\": 127.x.x.x"),
      bad("mac,gateway\n" + Mac(1) + ",224.0.0.1\n", "bad.csv:2: gateway \"224.0.0.1\": 224"),
      bad(head + Mac(2) + ",10.0.0.2,,extra\n", "bad.csv:3: 4 cells where the header has 3"),
      bad("[\n  {\"mac\": \"" + Mac(1) + "\", \"port\": 70000}\n]", "bad.json:2: port \"70000\"",
          "bad.json"),
      PlanStep{{"apply", "{dir}/missing.csv"}, 2, {}, "", "missing.csv: cannot be read", 0},
      // Bounds: a file without end, a plan of more modules than a segment holds, a huge cell.
      PlanStep{{"apply", "/dev/zero"}, 2, {}, "", "/dev/zero: too large", 0},
      bad(ManyModules(65536), "bad.csv: too large (65536 modules"),
      bad("mac," + std::string(100000, 'x') + "\n",
          "bad.csv:1: unknown column \"" + std::string(60, 'x') + "\"... (100000 bytes)"),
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

// Each case runs once per link. Within a case the simulator keeps its state: AllSetAndVerified's
// second apply of the same plan finds every value already set, so it reports three unchanged and
// zero writes.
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
              // These are the values kThreeChanges gave module 1, so the get after the apply must
              // print the line that Printed() gives for them.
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
       {Mac(1) + " set ip",
        Mac(2) + " write_failed ip; the echo differs: target_port 9000 -> 31016"},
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
    // Two modules answer as one MAC: a write would reach both, so neither is written, and the MAC
    // is named.
    {"SharedMacIsNotWritten",
     {"--modules", "2", "--fault", "2:mac-of=1"},
     {{{"apply", "{plan}"},
       1,
       {},
       Mac(1) + " ambiguous answered twice, not alike",
       "",
       0,
       "mac,port\n" + Mac(1) + ",8123\n"},
      {{"backup", "{dir}/saved.json"},
       1,
       {},
       "left out: " + Mac(1) + " (ambiguous: 192.168.1.101 and 192.168.1.102)",
       "",
       0},
      {{"set", Mac(1), "--port", "4321"}, 1, {}, "", "not written: " + Mac(1) + " ambiguous", 0},
      // The JSON carries the same stable code the text names.
      {{"--json", "set", Mac(1), "--port", "4321"}, 1, {}, R"("outcome":"ambiguous")", "", 0}}},
    // Two modules sharing an IP are what a backup is for: recorded with a warning, restored
    // with a warning, not refused.
    {"SharedIpIsBackedUpAndRestored",
     {"--modules", "2", "--fault", "2:ip=192.168.1.101"},
     {{{"backup", "{dir}/saved.csv"},
       0,
       {},
       "backup: 2 of 2 modules written",
       "backup: warning: 02:00:00:00:00:0",
       0},
      {{"apply", "{plan}"}, 0, {}, "", "", 1, "mac,port\n" + Mac(2) + ",1234\n"},
      {{"apply", "{dir}/saved.csv"},
       0,
       {Mac(1) + " unchanged", Mac(2) + " set port"},
       "",
       "warning: ip is already given to another module at line ",
       1}}},
    // Each message names its cause: a folder, a UTF-16 file, a name that is not UTF-8, a port
    // another program holds (a JSON document as search and get print), a full disk.
    {"MessagesNameTheirCause",
     {"--modules", "1"},
     {{{"apply", "{dir}"}, 2, {}, "", ": is a folder", 0},
      {{"apply", "{plan}"},
       2,
       {},
       "",
       "u16.csv: UTF-16 text; save it as UTF-8",
       0,
       std::string("\xFF\xFEm\0a\0c\0\n\0", 10),
       "u16.csv",
       0,
       "\xFF"},
      {{"apply", "{plan}"},
       2,
       {},
       "",
       "name \"caf\\xe9\": not UTF-8 text",
       0,
       "mac,name\n" + Mac(1) + ",caf\xE9\n",
       "plan.csv",
       0,
       "CP1252"},
      {{"--local-port", "{taken-port}", "apply", "--json", "{plan}"},
       1,
       {},
       R"("outcome":"bind_error","error":98)",
       "",
       0,
       "mac,port\n" + Mac(1) + ",1234\n"},
      {{"--local-port", "{taken-port}", "backup", "--json", "{dir}/b.json"},
       1,
       {},
       R"("outcome":"bind_error","error":98)",
       "",
       0},
      {{"search"},
       1,
       {},
       "",
       "could not be written: No space left on device",
       -1,
       "",
       "plan.csv",
       0,
       "",
       true},
      {{"apply", "{plan}"},
       1,
       {},
       "",
       "could not be written: No space left on device",
       -1,
       "mac,port\n" + Mac(1) + ",4321\n",
       "plan.csv",
       0,
       "",
       true},
      {{"backup", "{dir}/b.json"},
       1,
       {},
       "",
       "could not be written: No space left on device",
       -1,
       "",
       "plan.csv",
       0,
       "",
       true}}},
};

// kLoopback runs simulator and CLI on lo in this namespace. kNamespace puts the simulator behind a
// veth pair in a new namespace, and those runs are skipped where namespaces are refused.
enum class Link { kLoopback, kNamespace };

// Lets gtest name the link in failure messages.
void PrintTo(Link link, std::ostream* os) {
  *os << (link == Link::kLoopback ? "loopback" : "namespace");
}

// Restarts the search one byte after each match, so overlaps are counted too: "write request"
// twice in a log gives 2.
int Count(const std::string& log, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

// Keeps only lines beginning "02:", the simulated MACs. Sorting makes the comparison ignore the
// order in which modules finish.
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
  // Each rig gets its own folder, named by pid and a counter, so rigs in one process and tests in
  // parallel processes never share plan files. For loopback link_ stays null, which the other
  // members treat as lo.
  explicit PlanRig(Link link) {
    dir_ = std::filesystem::temp_directory_path() /
           ("nw-plan-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs_));
    std::filesystem::create_directories(dir_);
    if (link == Link::kLoopback) return;
    NamespaceLink::RemoveStale();
    // A failure to create the link stays inside it, and refused() reports it.
    link_ = std::make_unique<NamespaceLink>("p");
  }
  // Removes the folder even when an assertion ends the test early.
  ~PlanRig() { std::filesystem::remove_all(dir_); }
  // A copy would remove the same folder twice.
  PlanRig(const PlanRig&) = delete;
  PlanRig& operator=(const PlanRig&) = delete;

  // Why the link could not be made; empty when it is there.
  std::string refused() const { return link_ && !link_->ok() ? link_->error() : ""; }
  // The CLI is given the host side of the link, or lo.
  std::string hostInterface() const { return link_ ? link_->hostInterface() : "lo"; }

  // The simulator sits on the module side, inside the namespace when there is one, so its answers
  // reach the CLI over the link. With port 0 it picks a free port, which PortOf reads from its
  // first line. The tests count request lines in its stderr.
  std::unique_ptr<HelperProcess> StartSim(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{
        NW_SIM_PATH, "--interface", link_ ? link_->moduleInterface() : "lo",
        "--port",    "0",           "--verbose"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<HelperProcess>(link_ ? link_->Inside(argv) : argv, true);
  }

  // Writes the plan in binary, so bytes such as the UTF-16 one reach the file unchanged. Then it
  // runs the CLI with the rig's adapter, the simulator's port, a fresh local port and a 200 ms
  // timeout, followed by the step's own arguments.
  RunResult RunCli(const PlanStep& step, const std::string& devicePort) const {
    // A step without a plan writes nothing, so any file an earlier step wrote stays in place.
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
    if (step.stdoutToFullDisk)
      argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" >/dev/full", "sh"});
    // Fixes the messages to the English UTF-8 texts the cases expect, with LC_ALL and LC_MESSAGES
    // kept from overriding LANG.
    return RunProgram(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}});
  }

 private:
  // "{plan}" and "{taken-port}" must be the whole argument. "{dir}" is replaced once wherever it
  // stands: "{dir}/saved.json" becomes the folder path plus "/saved.json".
  std::string Expand(std::string arg, const PlanStep& step) const {
    if (arg == "{plan}") return (dir_ / step.planName).string();
    if (arg == "{taken-port}") {  // a port another socket holds
      // The socket is opened and bound on first use and held until the rig ends. Every
      // "{taken-port}" step of a case therefore gets the same busy port, and the CLI's bind fails
      // with the error 98 the cases expect.
      if (!taken_.IsOpen()) {
        taken_.Open();
        taken_.BindAddress(0, 0);
      }
      return std::to_string(taken_.LocalPort());
    }
    const std::size_t at = arg.find("{dir}");
    if (at != std::string::npos) arg.replace(at, 5, dir_.string());
    return arg;
  }

  // Shared by every rig, so each folder gets a distinct suffix.
  static inline int runs_ = 0;
  // Mutable because Expand is const yet opens the socket on first use.
  mutable UdpSocket taken_;
  std::filesystem::path dir_;
  std::unique_ptr<NamespaceLink> link_;
};

// From "OK port=41234 interface=lo" this returns "41234". If no space follows, find gives npos and
// substr takes the rest of the line. If the line does not start "OK port=", it returns an empty
// string, which callers assert against.
std::string PortOf(const HelperProcess& sim) {
  const std::string& ready = sim.firstLine();
  return ready.rfind("OK port=", 0) == 0 ? ready.substr(8, ready.find(' ', 8) - 8) : "";
}

class ApplyPlanTest : public ::testing::TestWithParam<std::tuple<Link, PlanCase>> {
 protected:
  // GTEST_SKIP in SetUp skips the test body too.
  void SetUp() override {
    rig_ = std::make_unique<PlanRig>(std::get<0>(GetParam()));
    if (!rig_->refused().empty()) GTEST_SKIP() << "network namespaces refused: " << rig_->refused();
  }
  std::unique_ptr<PlanRig> rig_;
};

// Runs one simulator for the whole case and checks each step against its own expectations.
TEST_P(ApplyPlanTest, RunsAsExpected) {
  const PlanCase& c = std::get<1>(GetParam());
  auto sim = rig_->StartSim(c.sim);
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const PlanStep& step = c.steps[i];
    const RunResult r = rig_->RunCli(step, port);
    const std::string simLog = sim->ReadErr();
    // Attaches the step number and all three outputs to every failure reported below.
    SCOPED_TRACE("step " + std::to_string(i + 1) + "\nstdout:\n" + r.out + "stderr:\n" + r.err +
                 "simulator:\n" + simLog);
    EXPECT_EQ(r.exitCode, step.exitCode);
    if (!step.moduleLines.empty()) {
      Lines expected = step.moduleLines;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ModuleLines(r), expected);
    }
    // An empty outHas or errHas always passes, because find of an empty string returns 0.
    EXPECT_NE(r.out.find(step.outHas), std::string::npos);
    EXPECT_NE(r.err.find(step.errHas), std::string::npos);
    if (!step.errLacks.empty()) {
      EXPECT_EQ(r.err.find(step.errLacks), std::string::npos);
    }
    if (step.writes >= 0) {
      EXPECT_EQ(Count(simLog, "write request"), step.writes);
    }
    // Always checked, so a step with the default 0 asserts that no reset was sent.
    EXPECT_EQ(Count(simLog, "reset request"), step.resets);
    if (step.exitCode == 2) {
      // A refused plan must leave no line containing " request (0x" in the simulator log.
      EXPECT_EQ(Count(simLog, " request (0x"), 0) << "a bad plan sends nothing";
    }
  }
  // 0 means the simulator stayed up through every step and ended cleanly.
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
  // Module 3 takes module 1's IP. A plan may do this, so the apply succeeds with one write.
  const PlanStep share{
      {"apply", "{plan}"}, 0, {}, "", "", 1, "mac,ip\n" + Mac(3) + "," + ModuleIp(1) + "\n"};
  const RunResult r = rig.RunCli(share, port);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const AdapterChoice choice = ChooseAdapter(rig.hostInterface());
  ASSERT_TRUE(choice.adapter.has_value());
  SessionOptions options;
  options.adapter = *choice.adapter;
  // PortOf's string is known to be non-empty here, because of the assertion above.
  options.devicePort = static_cast<std::uint16_t>(std::stoi(port));
  options.localPort = FreePort();
  options.receiveTimeout = std::chrono::milliseconds(200);
  // The search is run through SegmentSession directly so that its subnet and conflicts can be
  // checked field by field.
  SegmentSession session(options);
  const SearchReport found = session.Search();
  ASSERT_EQ(found.modules.size(), 3u) << OutcomeName(found.ending.outcome.code);
  // The adapter's subnet is worked out separately from the adapter list, using the host
  // interface's ip and mask, to compare with found.subnet.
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
  // Entry i of conflicts belongs to module i. Modules 1 and 3 now hold ModuleIp(1), so each shares
  // with exactly one other module.
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const bool shares = found.modules[i].ip == ModuleIp(1);
    sharing += shares ? 1 : 0;
    EXPECT_EQ(flags[i].sharedWith, shares ? 1u : 0u) << found.modules[i].ip;
    EXPECT_TRUE(flags[i].outsideSubnet) << found.modules[i].ip;
  }
  // Exactly two modules share the IP: module 1 and module 3.
  EXPECT_EQ(sharing, 2);
  EXPECT_EQ(sim->Stop(), 0);
}

// One run at a time per adapter, whatever the local port: while another process holds the
// adapter's lock, apply and backup send nothing, name the holder and exit 1; afterwards they run.
class RunLockTest : public ::testing::TestWithParam<Link> {};

TEST_P(RunLockTest, SecondRunOnTheAdapterNamesTheFirst) {
  const PlanRig rig(GetParam());
  if (!rig.refused().empty()) GTEST_SKIP() << "network namespaces refused: " << rig.refused();
  auto sim = rig.StartSim({"--modules", "1"});
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  // The expected holder is this test's own pid, because this process takes the lock below.
  const std::string holder = "in use by another run (pid " + std::to_string(getpid()) + ")";
  // A zero lock wait makes a refused run return at once instead of waiting.
  const PlanStep apply{{"apply", "--lock-wait-ms", "0", "{plan}"}, 1, {}, "", holder, 0,
                       "mac,port\n" + Mac(1) + ",1234\n"};
  const PlanStep backup{{"backup", "--lock-wait-ms", "0", "{dir}/saved.json"}, 1, {}, "", holder};
  {
    // Taken on the same interface name the CLI is given as --adapter. After this block, where held
    // no longer exists, the same apply is expected to succeed.
    const RunLock held = RunLock::Take(rig.hostInterface(), std::chrono::milliseconds(0));
    ASSERT_EQ(held.state(), RunLock::State::kTaken);
    for (const PlanStep& step : {apply, backup}) {
      const RunResult r = rig.RunCli(step, port);
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_NE(r.err.find(holder), std::string::npos) << r.err;
    }
    // No read request reached the simulator, so the refused runs stopped before talking to any
    // module.
    EXPECT_EQ(Count(sim->ReadErr(), "read request"), 0) << "the refused runs read nothing";
  }
  // The same plan again, now expecting exit 0, no error text and one write.
  PlanStep again = apply;
  again.exitCode = 0;
  again.errHas = "";
  const RunResult r = rig.RunCli(again, port);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Count(sim->ReadErr(), "write request"), 1);
  EXPECT_EQ(sim->Stop(), 0);
}

// Ends that must lose neither the report nor the old backup. Module 2 answers reads with another
// code, so its read is still in flight when module 1's line comes out; then the run is ended.
struct EndCase {
  // Test name, also used as the parameter name.
  const char* what;
  std::vector<std::string> args;
  int signal;  // 0: our end of its stdout is closed instead, as `| head -1` does
  // The prefix of the first stdout line. The test waits for it before ending the run, so module
  // 1's outcome is already out.
  const char* firstLine;
  const char* restHas;  // in stdout after the first line
  // Text stderr must contain; empty matches anything.
  const char* errHas;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class RunEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndTest, EndsAsCtrlCDoes) {
  const EndCase& c = GetParam();
  const PlanRig rig(Link::kLoopback);
  auto sim = rig.StartSim({"--modules", "2", "--fault", "2:other-code=0x84"});
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  // Named by pid only, so the end cases reuse this folder one after another, and each removes it
  // at its end.
  const auto dir =
      std::filesystem::temp_directory_path() / ("nw-end-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The old backup whose bytes must survive every way of ending the run.
  const std::string old = "[\n  {\"mac\": \"02:00:00:00:00:07\"}\n]\n";
  std::ofstream(dir / "saved.json", std::ios::binary) << old;
  std::ofstream(dir / "plan.csv", std::ios::binary)
      << "mac,port\n" + Mac(1) + ",1234\n" + Mac(2) + ",1234\n";
  std::vector<std::string> argv{NW_CLI_PATH,
                                "--adapter",
                                "lo",
                                "--device-port",
                                port,
                                "--local-port",
                                std::to_string(FreePort()),
                                "--timeout-ms",
                                "300"};
  // Only a leading "{dir}" is replaced, and both arguments used here start with it.
  for (std::string a : c.args) {
    if (a.rfind("{dir}", 0) == 0) a.replace(0, 5, dir.string());
    argv.push_back(a);
  }
  HelperProcess cli(argv, true);
  // rfind(prefix, 0) == 0 is the starts-with test.
  EXPECT_EQ(cli.firstLine().rfind(c.firstLine, 0), 0u) << cli.firstLine();
  if (c.signal != 0) {
    cli.Signal(c.signal);
  } else {
    cli.CloseOut();
  }
  // Every end case must exit with 1 within five seconds.
  EXPECT_EQ(cli.Wait(std::chrono::seconds(5)), 1);
  EXPECT_NE(cli.RestOfOut().find(c.restHas), std::string::npos);
  EXPECT_NE(cli.ReadErr().find(c.errHas), std::string::npos);
  // Reads the whole file back; apply cases never name it, and the backup case must not replace it.
  std::ifstream saved(dir / "saved.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), old)
      << "the old backup must stay byte for byte";
  std::filesystem::remove_all(dir);
  EXPECT_EQ(sim->Stop(), 0);
}

// The SIGHUP case expects the second module to be named as stopped with nothing written. The pipe
// case checks only the exit code and the backup.
const EndCase kEndCases[] = {
    {"SigtermDuringApply",
     {"apply", "{dir}/plan.csv"},
     SIGTERM,
     "02:00:00:00:00:01 set port",
     "apply: 2 modules, 1 set",
     ""},
    {"SighupDuringApply",
     {"apply", "{dir}/plan.csv"},
     SIGHUP,
     "02:00:00:00:00:01 set port",
     "02:00:00:00:00:02 stopped before any write: nothing written",
     ""},
    {"OutputPipeClosed", {"apply", "{dir}/plan.csv"}, 0, "02:00:00:00:00:01 set port", "", ""},
    {"SigtermDuringBackup",
     {"backup", "{dir}/saved.json"},
     SIGTERM,
     "02:00:00:00:00:01 read",
     "",
     "backup stopped"},
};

// Names each instance after its what field.
INSTANTIATE_TEST_SUITE_P(Cases, RunEndTest, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.what);
                         });

// A backup that does not fit on its disk leaves the old file whole: a tmpfs of one page, in a
// mount namespace of its own, holds the old backup; forty modules' plan does not fit beside it.
TEST(BackupFullDiskTest, OldFileStaysWhole) {
  const PlanRig rig(Link::kLoopback);
  auto sim = rig.StartSim({"--modules", "40"});
  const std::string port = PortOf(*sim);
  ASSERT_FALSE(port.empty()) << sim->firstLine();
  const auto dir =
      std::filesystem::temp_directory_path() / ("nw-full-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string old = R"([{"mac":"02:00:00:00:00:07"}])";
  // Mounts a 4k tmpfs over the folder in the new mount namespace, writes the old backup, runs
  // backup, then prints the exit code and the old file. The checks are printed from inside because
  // the mount disappears when unshare ends.
  const std::string script =
      "mount -t tmpfs -o size=4k tmpfs " + dir.string() + " || exit 99; printf '%s' '" + old +
      "' > " + dir.string() + "/saved.json; " + NW_CLI_PATH + " --adapter lo --device-port " +
      port + " --local-port " + std::to_string(FreePort()) + " --timeout-ms 200 backup " +
      dir.string() + "/saved.json; echo \"exit=$?\"; echo \"old=$(cat " + dir.string() +
      "/saved.json)\"";
  // unshare -m needs the rights to make a mount namespace. Without them the run is skipped below.
  const RunResult r = RunProgram({"unshare", "-m", "sh", "-c", script});
  std::filesystem::remove_all(dir);
  // 99 comes from the script when the mount fails. Negative codes are treated the same way.
  if (r.exitCode == 99 || r.exitCode < 0)
    GTEST_SKIP() << "no tmpfs in a mount namespace: " << r.err;
  EXPECT_NE(r.out.find("exit=1"), std::string::npos) << r.out << r.err;
  // echo ends the line with a newline, so the old text must match in full.
  EXPECT_NE(r.out.find("old=" + old + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("saved.json: cannot be written"), std::string::npos) << r.err;
  EXPECT_EQ(sim->Stop(), 0);
}

// Each of these two tests runs once over loopback and once over the namespace link.
INSTANTIATE_TEST_SUITE_P(Links, RunLockTest, ::testing::Values(Link::kLoopback, Link::kNamespace),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           return std::string(info.param == Link::kLoopback ? "Loopback"
                                                                            : "Namespace");
                         });

INSTANTIATE_TEST_SUITE_P(Links, SharedIpTest, ::testing::Values(Link::kLoopback, Link::kNamespace),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           return std::string(info.param == Link::kLoopback ? "Loopback"
                                                                            : "Namespace");
                         });

// Gives names such as "Loopback_AllSetAndVerified".
std::string CaseName(const ::testing::TestParamInfo<ApplyPlanTest::ParamType>& info) {
  const char* link = std::get<0>(info.param) == Link::kLoopback ? "Loopback_" : "Namespace_";
  return link + std::string(std::get<1>(info.param).name);
}

// Every case runs on both links: 12 cases make 24 tests.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyPlanTest,
                         ::testing::Combine(::testing::Values(Link::kLoopback, Link::kNamespace),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

}  // namespace
}  // namespace nw::itest
