// The command-line tool against the simulator, one table of cases, each run over the loopback
// adapter and over a veth link into a network namespace.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "child_process.h"
#include "expected_output.h"
#include "free_port.h"
#include "namespace_link.h"

namespace nw::itest {
namespace {

// One run of nodewright-cli: what follows the adapter and port options, and what must come out.
struct Step {
  // These come after the options that RunCli puts first. The text {taken-port} is replaced by
  // Expand.
  std::vector<std::string> args;
  // Exit code 2 is bad usage; for it, the test also checks that the simulator logged no request.
  int exitCode;
  Lines out;                // the whole of stdout, line by line
  std::string errHas = "";  // a text stderr must contain; empty: anything
  // LANG for this run, which chooses the language of the status lines: zh_CN.UTF-8 gives the
  // Chinese ones.
  const char* lang = "C.UTF-8";
  std::string errLacks = "";  // a text stderr must not contain; empty: nothing
};

// Each case starts a fresh simulator, and its steps share it, so a name that one step sets is seen
// by the steps after it.
struct CliCase {
  const char* name;
  std::vector<std::string> sim;  // simulator options besides interface and port
  std::vector<Step> steps;       // run in order against the same simulator
};

// A module's default configuration from Config::Of, with the edits made by change, for steps that
// expect what get prints after a set.
Config Changed(int n, void (*change)(Config&)) {
  Config c = Config::Of(n);
  change(c);
  return c;
}

// The expected --json search output for two modules. It is one JSON line, so it is the whole of
// stdout as a single line.
const std::string kSearchJson =
    R"({"modules":[{"name":"SIM MODULE 1","ip":"192.168.1.101","mac":"02:00:00:00:00:01"},)"
    R"({"name":"SIM MODULE 2","ip":"192.168.1.102","mac":"02:00:00:00:00:02"}],)"
    R"("status":"Operation status:Search device completed!","outcome":"completed",)"
    // The simulated modules' 192.168.1.x lies outside both test links' subnets.
    R"("warnings":[{"mac":"02:00:00:00:00:01","ip":"192.168.1.101","flags":["outside_subnet"]},)"
    R"({"mac":"02:00:00:00:00:02","ip":"192.168.1.102","flags":["outside_subnet"]}]})";

// The expected --json get output for module 2, with the simulator's default fields.
const std::string kGetJson =
    R"({"status":"Operation status:Successfully obtained configuration","outcome":"completed",)"
    R"("module":)"
    R"({"name":"SIM MODULE 2","mode":"TCP_Server","mode_index":0,"ip":"192.168.1.102",)"
    R"("mask":"255.255.255.0","gateway":"192.168.1.1","port":8000,"target_ip":"192.168.1.10",)"
    R"("target_port":9000}})";

// Every case runs twice, once per Link, through the Combine below. The simulator options
// (--modules, --fault, --reply, --foreign-*) shape how the simulated modules answer. Each step
// lists its argv tail, its exit code and all of its stdout.
const std::vector<CliCase> kCases = {
    {"SearchFindsThreeInArrivalOrder",
     {"--modules", "3"},
     {{{"search"}, 0, {kSearching, Row(1), Row(2), Row(3), kSearchDone}}}},
    {"SearchAsJson", {"--modules", "2"}, {{{"--json", "search"}, 0, {kSearchJson}}}},
    // Two modules answering with one IP: both flagged; --match keeps the rows that hold the text.
    {"SharedIpFlaggedAndMatched",
     {"--modules", "3", "--fault", "3:ip=192.168.1.101"},
     {{{"search", "--csv"},
       0,
       {"mac,name,ip,warnings", Mac(1) + ",SIM MODULE 1,192.168.1.101,shared_ip outside_subnet",
        Mac(2) + ",SIM MODULE 2,192.168.1.102,outside_subnet",
        Mac(3) + ",SIM MODULE 3,192.168.1.101,shared_ip outside_subnet"}},
      {{"search"},
       0,
       {kSearching, Row(1), Row(2), Name(3) + "\t192.168.1.101\t" + Mac(3), kSearchDone},
       "warning: " + Mac(3) + " 192.168.1.101: Another module answered with the same IP"},
      {{"search", "--match", "module 2"}, 0, {kSearching, Row(2), kSearchDone}},
      {{"search", "--match", ":00:03"},
       0,
       {kSearching, Name(3) + "\t192.168.1.101\t" + Mac(3), kSearchDone}},
      {{"search", "--match", "no such module"}, 1, {kSearching, kSearchDone}}}},
    // Two modules answering as one MAC: both rows flagged.
    {"SharedMacFlagged",
     {"--modules", "2", "--fault", "2:mac-of=1"},
     {{{"search", "--csv"},
       0,
       {"mac,name,ip,warnings", Mac(1) + ",SIM MODULE 1,192.168.1.101,outside_subnet shared_mac",
        Mac(1) + ",SIM MODULE 2,192.168.1.102,outside_subnet shared_mac"}}}},
    // A name a spreadsheet would run gets an apostrophe; control characters show escaped, as
    // in the text output.
    {"SearchCsvIsSafeInASpreadsheet",
     {"--modules", "2"},
     {{{"set", Mac(1), "--name", "=HYPERLINK(\"x\")"}, 0, {kReadOk, kWriteOk}},
      {{"set", Mac(2), "--name", "\x1b[31mred"}, 0, {kReadOk, kWriteOk}},
      {{"search", "--csv"},
       0,
       {"mac,name,ip,warnings", Mac(1) + ",\"'=HYPERLINK(\"\"x\"\")\",192.168.1.101,outside_subnet",
        Mac(2) + ",\\x1b[31mred,192.168.1.102,outside_subnet"}}}},
    {"SearchAnsweredByUnicast",
     {"--modules", "2", "--reply", "unicast"},
     {{{"search"}, 0, {kSearching, Row(1), Row(2), kSearchDone}},
      {{"get", Mac(2)}, 0, Join({kReadOk}, Config::Of(2).Printed())}}},
    {"SearchInChinese",
     {"--modules", "1"},
     {{{"search"},
       0,
       {"操作状态:正在搜索设备...", Row(1), "操作状态:设备搜索完成!"},
       "",
       "zh_CN.UTF-8"}}},
    {"SearchWithNoAnswer",
     {"--fault", "silent"},
     {{{"search"}, 1, {kSearching, kReceiveFailed}, "firewall"}}},
    {"ModuleAnsweringTwiceIsListedTwice",
     {"--modules", "2", "--fault", "1:duplicate"},
     {{{"search"}, 0, {kSearching, Row(1), Row(1), Row(2), kSearchDone}}}},
    {"LateAnswerComesLast",
     {"--modules", "3", "--fault", "1:delay=300"},
     {{{"search"}, 0, {kSearching, Row(2), Row(3), Row(1), kSearchDone}}}},
    {"OversizedAnswerIsDropped",
     {"--modules", "2", "--fault", "2:oversized"},
     {{{"search"}, 0, {kSearching, Row(1), kSearchDone}}}},
    {"SearchAnsweredWithAnotherCode",
     {"--fault", "other-code"},
     {{{"search"}, 1, {kSearching, kReceiveFailed}}}},
    {"ForeignDatagramsAreSkipped",
     {"--foreign-interval", "50", "--foreign-count", "20"},
     {{{"search"}, 0, {kSearching, Row(1), kSearchDone}}}},
    {"GetReadsConfiguration",
     {"--modules", "3"},
     {{{"get", Mac(2)}, 0, Join({kReadOk}, Config::Of(2).Printed())},
      {{"get", "02-00-00-00-00-03"}, 0, Join({kReadOk}, Config::Of(3).Printed())}}},
    {"GetAsJson", {"--modules", "2"}, {{{"--json", "get", Mac(2)}, 0, {kGetJson}}}},
    {"SetChangesOnlyNamedFields",
     {"--modules", "2"},
     {{{"set", Mac(2), "--name", "Pump 7", "--mode", "udp_server", "--port", "1234", "--target-ip",
        "10.9.8.7"},
       0,
       {kReadOk, kWriteOk}},
      {{"get", Mac(2)},
       0,
       Join({kReadOk}, Changed(2,
                               [](Config& c) {
                                 // These are printed forms, so the mode is the name UDP_Server
                                 // even though the command gave udp_server.
                                 c.name = "Pump 7";
                                 c.mode = "UDP_Server";
                                 c.port = "1234";
                                 c.targetIp = "10.9.8.7";
                               })
                           .Printed())},
      {{"get", Mac(1)}, 0, Join({kReadOk}, Config::Of(1).Printed())},
      {{"search"}, 0, {kSearching, Row(1), "Pump 7\t192.168.1.102\t" + Mac(2), kSearchDone}}}},
    // Names travel in the code page given: Cyrillic as Windows-1251 bytes, one byte a letter, which
    // the default Windows-1252 shows as Latin letters.
    {"CyrillicNameInCodePage1251",
     {},
     {{{"--code-page", "1251", "set", Mac(1), "--name", "Иван Петров"}, 0, {kReadOk, kWriteOk}},
      {{"--code-page", "1251", "get", Mac(1)},
       0,
       Join({kReadOk}, Changed(1, [](Config& c) { c.name = "Иван Петров"; }).Printed())},
      {{"get", Mac(1)},
       0,
       Join({kReadOk}, Changed(1, [](Config& c) { c.name = "Èâàí Ïåòðîâ"; }).Printed())},
      {{"--code-page", "1251", "search"},
       0,
       {kSearching, "Иван Петров\t192.168.1.101\t" + Mac(1), kSearchDone}},
      {{"--code-page", "1251", "set", Mac(1), "--name", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
       0,
       {kReadOk, kWriteOk}},
      {{"--code-page", "1251", "set", Mac(1), "--name", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
       2,
       {},
       "is 22 bytes in the module code page (CP1251)"},
      {{"set", Mac(1), "--name", "Иван"}, 2, {}, "(CP1252) cannot hold"}}},
    {"SetAllAddressFields",
     {},
     {{{"--json", "set", Mac(1), "--ip", "172.16.0.5", "--mask", "255.255.0.0", "--gateway",
        "172.16.0.1", "--target-port", "65535", "--mode", "1"},
       0,
       {R"({"status":"Operation status:Configuration successful","outcome":"completed"})"}},
      {{"get", Mac(1)},
       0,
       Join({kReadOk}, Changed(1,
                               [](Config& c) {
                                 // The command gave --mode 1, an index, which prints as the name
                                 // TCP_Client.
                                 c.ip = "172.16.0.5";
                                 c.mask = "255.255.0.0";
                                 c.gateway = "172.16.0.1";
                                 c.targetPort = "65535";
                                 c.mode = "TCP_Client";
                               })
                           .Printed())}}},
    {"ResetAnswered",
     {"--modules", "2"},
     {{{"reset", Mac(2)}, 0, {kResetOk}, "", "C.UTF-8", "note:"},
      {{"--json", "reset", Mac(2)},
       0,
       {R"({"status":"Operation status:Reset successful!","outcome":"completed","confirmed":true})"},
       "",
       "C.UTF-8",
       "note:"}}},
    // A resetting module may not answer: the reset counts as done, but says it is unconfirmed.
    {"ResetOfSilentModuleCountsAsDone",
     {"--modules", "2", "--fault", "2:silent"},
     {{{"reset", Mac(2)}, 0, {kResetOk}, "note: the module did not answer the reset"},
      {{"--json", "reset", Mac(2)},
       0,
       {R"({"status":"Operation status:Reset successful!","outcome":"completed","confirmed":false})"},
       "note: the module did not answer the reset"}}},
    // Addresses no module should take are refused before anything is sent.
    {"SetRefusesUnusableAddresses",
     {"--modules", "1"},
     {{{"set", Mac(1), "--ip", "127.0.0.5"}, 2, {}, "--ip \"127.0.0.5\": 127.x.x.x"},
      {{"set", Mac(1), "--ip", "0.1.2.3"}, 2, {}, "--ip \"0.1.2.3\": 0.x.x.x"},
      {{"set", Mac(1), "--gateway", "239.1.1.1"}, 2, {}, "--gateway \"239.1.1.1\": 224.0.0.0"},
      {{"set", Mac(1), "--gateway", "010.1.1.1"}, 2, {}, "without leading zeros"}}},
    {"ReadAnsweredWithLength40",
     {"--fault", "length=40"},
     {{{"get", Mac(1)}, 1, {kReadFailed}},
      {{"--json", "set", Mac(1), "--port", "1"},
       1,
       {R"({"status":"Operation status:Failed to obtain configuration","outcome":"failed"})"}},
      {{"--json", "get", Mac(1)},
       1,
       {R"({"status":"Operation status:Failed to obtain configuration","outcome":"failed"})"}}}},
    {"WriteAnsweredWithAlteredEcho",
     {"--fault", "bad-echo"},
     {{{"set", Mac(1), "--name", "X"}, 1, {kReadOk, kWriteFailed}},
      // The module took the first block despite its echo: a second name, so it is written again.
      {{"--json", "set", Mac(1), "--name", "Y"},
       1,
       {R"({"status":"Operation status:Configuration failed","outcome":"failed"})"}}}},
    // `set` is checked like a plan line before anything is sent.
    {"SetRefusesAHostAddressThatIsNone",
     {"--modules", "1"},
     {{{"set", Mac(1), "--ip", "10.0.0.255", "--mask", "255.255.255.0"},
       2,
       {},
       "broadcast address"},
      {{"set", Mac(1), "--ip", "10.0.0.0", "--mask", "255.255.255.0"}, 2, {}, "network address"},
      {{"set", Mac(1), "--mask", "255.0.255.0"}, 2, {}, "not a subnet mask"},
      // Without a mask the module's own (255.255.255.0) decides, once it has been read.
      {{"set", Mac(1), "--ip", "192.168.1.255"}, 1, {kReadOk, kPrefix}, "broadcast address"},
      {{"get", Mac(1)}, 0, Join({kReadOk}, Config::Of(1).Printed())}}},
    {"SilentModuleOnGet",
     {"--modules", "2", "--fault", "2:silent"},
     {{{"get", Mac(2)}, 1, {kPrefix}, "no module with MAC " + Mac(2) + " answered"},
      {{"--json", "get", Mac(2)},
       1,
       {R"({"status":"Operation status:","outcome":"no_answer"})"},
       "no module with MAC " + Mac(2) + " answered"},
      {{"get", Mac(1)}, 0, Join({kReadOk}, Config::Of(1).Printed())}}},
    {"GetOfUnknownMac", {}, {{{"get", "0A:1B:2C:3D:4E:5F"}, 1, {kPrefix}}}},
    {"ResetAnsweredWithAnotherCode",
     {"--fault", "other-code"},
     {{{"reset", Mac(1)}, 1, {kPrefix}},
      {{"--json", "reset", Mac(1)}, 1, {R"({"status":"Operation status:","outcome":"aborted"})"}}}},
    {"LocalPortTaken",
     {},
     {{{"--local-port", "{taken-port}", "search"}, 1, {kPrefix + "bind error : 98"}},
      {{"--json", "--local-port", "{taken-port}", "search"},
       1,
       {R"({"modules":[],"status":"Operation status:bind error : 98","outcome":"bind_error",)"
        R"("error":98,"warnings":[]})"}},
      {{"search"}, 0, {kSearching, Row(1), kSearchDone}}}},
    {"ChineseNameRoundTrip",
     {"--modules", "2"},
     {{{"set", Mac(2), "--name", "一号泵站"},
       0,
       {"操作状态:获取配置成功", "操作状态:配置成功"},
       "",
       "zh_CN.UTF-8"},
      {{"search"},
       0,
       {"操作状态:正在搜索设备...", Row(1), "一号泵站\t" + ModuleIp(2) + "\t" + Mac(2),
        "操作状态:设备搜索完成!"},
       "",
       "zh_CN.UTF-8"},
      {{"--json", "get", Mac(2)},
       0,
       {R"({"status":"操作状态:获取配置成功","outcome":"completed","module":{"name":"一号泵站",)"
        R"("mode":"TCP_Server",)"
        R"("mode_index":0,"ip":"192.168.1.102","mask":"255.255.255.0","gateway":"192.168.1.1",)"
        R"("port":8000,"target_ip":"192.168.1.10","target_port":9000}})"},
       "",
       "zh_CN.UTF-8"},
      {{"set", Mac(1), "--name", "泵"}, 2, {}, "--name"}}},
    // Scripts read "outcome": the same code whatever the language of "status".
    {"OutcomeIsTheSameInBothLanguages",
     {"--fault", "silent"},
     {{{"--json", "search"},
       1,
       {R"({"modules":[],"status":"Operation status:Receive failed...","outcome":"no_answer",)"
        R"("warnings":[]})"}},
      {{"--json", "search"},
       1,
       {R"({"modules":[],"status":"操作状态:接收失败...","outcome":"no_answer","warnings":[]})"},
       "",
       "zh_CN.UTF-8"},
      {{"--json", "get", Mac(1)},
       1,
       {R"({"status":"操作状态:","outcome":"no_answer"})"},
       "",
       "zh_CN.UTF-8"},
      {{"--json", "reset", Mac(1)},
       0,
       {R"({"status":"操作状态:复位成功!","outcome":"completed","confirmed":false})"},
       "note:",
       "zh_CN.UTF-8"}}},
    {"BadUsageSendsNothing",
     {"--fault", "bad-echo"},
     {{{"get", "02:00:00:00:00"}, 2, {}, "MAC"},
      {{"get", "02:00:00-00:00:01"}, 2, {}, "MAC"},
      {{"reset", "02:00:00:00:00:0G"}, 2, {}, "MAC"},
      {{"set", Mac(1), "--ip", "192.168.1.256"}, 2, {}, "--ip"},
      {{"set", Mac(1), "--mode", "TCP"}, 2, {}, "--mode"},
      {{"set", Mac(1), "--port", "65536"}, 2, {}, "--port"},
      {{"set", Mac(1), "--name", "twenty-two bytes long."}, 2, {}, "--name"},
      {{"frobnicate"}, 2, {}, ""},
      {{"--local-port", "0", "search"}, 2, {}, "--local-port"},
      {{"--local-port", "65536", "search"}, 2, {}, "--local-port"},
      {{"--device-port", "x", "reset", Mac(1)}, 2, {}, "--device-port"},
      {{"--json", "--device-port", "0", "get", Mac(1)}, 2, {}, "--device-port"},
      {{"--adapter", "99", "search"}, 2, {}, "--adapter"},
      {{"--code-page", "65001", "search"}, 2, {}, "--code-page"},
      {{"--code-page", "437", "get", Mac(1)}, 2, {}, "--code-page"},
      {{"--code-page", "cp1251", "search"}, 2, {}, "--code-page"}}},
};

// With kLoopback, both programs use lo. With kNamespace, the simulator runs inside a network
// namespace, reached over a veth link.
enum class Link { kLoopback, kNamespace };

// Requests the simulator logged (one line each with --verbose).
int RequestsIn(const std::string& simLog) {
  // Counts the occurrences of " request (0x". After each match the search resumes one character
  // later, so the same match is never counted twice.
  int n = 0;
  for (std::size_t at = 0; (at = simLog.find(" request (0x", at)) != std::string::npos; ++at) ++n;
  return n;
}

// Test names and failure messages show the case by its name.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
// Used by gtest in failure messages for the Link part of the parameter.
void PrintTo(Link link, std::ostream* os) {
  *os << (link == Link::kLoopback ? "loopback" : "namespace");
}

// The parameter is a (Link, case) pair; the fixture supplies the interfaces, the simulator and the
// CLI runs for it.
class CliCaseTest : public ::testing::TestWithParam<std::tuple<Link, CliCase>> {
 protected:
  // Loopback needs no setup. For a namespace, what earlier runs left behind is removed first. The
  // test is then skipped, not failed, where namespaces cannot be created.
  void SetUp() override {
    if (std::get<0>(GetParam()) == Link::kLoopback) return;
    NamespaceLink::RemoveStale();
    link_ = std::make_unique<NamespaceLink>("a");
    if (!link_->ok()) GTEST_SKIP() << "network namespaces refused here: " << link_->error();
  }

  // Without a link (the loopback case), both sides use lo.
  std::string ModuleInterface() const { return link_ ? link_->moduleInterface() : "lo"; }
  std::string HostInterface() const { return link_ ? link_->hostInterface() : "lo"; }

  // --port 0 lets the simulator pick its own port, which it announces on its first line. --verbose
  // makes it log each request, so RequestsIn can count them from the captured stderr. In a
  // namespace, the command is wrapped by Inside to run there.
  std::unique_ptr<HelperProcess> StartSim(const std::vector<std::string>& extra) {
    std::vector<std::string> argv{NW_SIM_PATH, "--interface", ModuleInterface(),
                                  "--port",    "0",           "--verbose"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<HelperProcess>(link_ ? link_->Inside(argv) : argv, true);
  }

  // "{taken-port}" in a step's arguments: a port another socket holds.
  std::string Expand(const std::string& arg) {
    // The socket is opened and bound only on first use, and kept in taken_ for the rest of the
    // test. Its port therefore stays occupied through every step that names it.
    if (arg != "{taken-port}") return arg;
    if (!taken_.IsOpen()) {
      taken_.Open();
      taken_.BindAddress(0, 0);
    }
    return std::to_string(taken_.LocalPort());
  }

  // Each run gets a fresh local port from FreePort and a 200 ms timeout, so cases with silent
  // modules end quickly. LANG is set per step, and LC_ALL and LC_MESSAGES are removed, since
  // either would take precedence over LANG for messages.
  RunResult RunCli(const Step& step, const std::string& devicePort) {
    std::vector<std::string> argv{NW_CLI_PATH,
                                  "--adapter",
                                  HostInterface(),
                                  "--device-port",
                                  devicePort,
                                  "--local-port",
                                  std::to_string(FreePort()),
                                  "--timeout-ms",
                                  "200"};
    for (const std::string& a : step.args) argv.push_back(Expand(a));
    return RunProgram(argv, {{"LANG", step.lang}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}});
  }

  // This is null on loopback, and that is how ModuleInterface, HostInterface and StartSim tell the
  // two links apart.
  std::unique_ptr<NamespaceLink> link_;
  UdpSocket taken_;
};

// The simulator's first line must begin "OK port="; the port is the text from offset 8 up to the
// next space. For example, "OK port=5000 x" gives "5000"; with no space, the rest of the line is
// taken.
TEST_P(CliCaseTest, PrintsAndExitsAsExpected) {
  const CliCase& c = std::get<1>(GetParam());
  auto sim = StartSim(c.sim);
  const std::string& ready = sim->firstLine();
  ASSERT_EQ(ready.rfind("OK port=", 0), 0u) << ready;
  const std::string port = ready.substr(8, ready.find(' ', 8) - 8);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    const RunResult r = RunCli(step, port);
    // ReadErr returns only what the simulator logged since the previous step, so each step's
    // request count and trace are its own.
    const std::string simLog = sim->ReadErr();
    SCOPED_TRACE("step " + std::to_string(i + 1) + "\nstdout:\n" + r.out + "stderr:\n" + r.err +
                 "simulator:\n" + simLog);
    EXPECT_EQ(r.exitCode, step.exitCode);
    EXPECT_EQ(r.OutLines(), step.out);
    // An empty errHas is found at offset 0 of any text, so it accepts whatever stderr holds.
    EXPECT_NE(r.err.find(step.errHas), std::string::npos);
    if (!step.errLacks.empty()) {
      EXPECT_EQ(r.err.find(step.errLacks), std::string::npos);
    }
    // Bad usage sends nothing; everything else reaches the modules.
    const int heard = RequestsIn(simLog);
    // Bad usage must send nothing. Every other run must reach the simulator at least once, unless
    // stdout reports "error : ", as the bind error cases do, which fail before anything is sent.
    if (step.exitCode == 2) {
      EXPECT_EQ(heard, 0);
    } else if (r.out.find("error : ") == std::string::npos) {
      EXPECT_GE(heard, 1);
    }
  }
  // Stop returns 0 only when the simulator exits with code 0 after SIGTERM, within Stop's default
  // limit.
  EXPECT_EQ(sim->Stop(), 0) << "the simulator ends cleanly on SIGTERM";
}

// Names such as Loopback_SearchAsJson. gtest needs each name to be unique, which holds as long as
// the case names differ.
std::string CaseName(const ::testing::TestParamInfo<CliCaseTest::ParamType>& info) {
  const char* link = std::get<0>(info.param) == Link::kLoopback ? "Loopback_" : "Namespace_";
  return link + std::string(std::get<1>(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCaseTest,
                         ::testing::Combine(::testing::Values(Link::kLoopback, Link::kNamespace),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

}  // namespace
}  // namespace nw::itest
