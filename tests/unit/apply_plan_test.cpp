// The plan pipeline against modules played on the loopback adapter: what each module is sent, what
// it ends up holding, and how it is reported.
#include "operations/apply_plan.h"

#include <gtest/gtest.h>

#include "support/fake_modules.h"

// GCC 12 takes the empty name of a designated initialiser in these case tables for an
// uninitialised std::optional<std::string> (a false positive of its flow analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace nw {
namespace {

using namespace std::chrono_literals;
using test::Block;
using test::FakeBehaviour;
using test::FakeModules;
using test::ModuleBlock;
using test::R;
using test::TwinBlock;
using test::W;
using test::X;

// The single module every pipeline case addresses.
constexpr MacAddress kMac = test::kModuleMac;

// One row of the pipeline table: the module's behaviour and starting block, the plan and options,
// and what must come of them.
struct PipelineCase {
  const char* what;
  // How the fake module departs from a plain, prompt answer; it is empty for a well-behaved
  // module.
  FakeBehaviour behaviour;
  // Passed to ModuleBlock to build the module's starting block. The first two rows check that 0xFF
  // and 7 survive a write of other fields.
  std::uint8_t modeByte;
  ConfigChanges changes;  // what the plan gives
  // The options ApplyPlan runs the entry with.
  ApplyOptions options;
  ApplyOutcome outcome;
  std::vector<std::uint8_t> commands;  // what the module heard, in order (empty: not looked at)
  // The fields the report must name as changed. They are named even when the write fails or is
  // dry.
  std::vector<PlanField> changed;
  bool holdsPlan;   // the module ends holding the planned block (else it keeps the one it had)
  int writes = -1;  // writes the module heard; -1: as many as `commands` holds
};

std::vector<PipelineCase> Cases() {
  // Default options write; `dry` sets the first flag and `reset` the second, so dry rows send only
  // the read and reset rows add X after a verified write.
  const ApplyOptions write{};
  const ApplyOptions dry{true, false};
  const ApplyOptions reset{false, true};
  // The changed-field list of every row that plans a port.
  const std::vector<PlanField> port{PlanField::kPort};
  // Rows that expect kUnchanged plan the value the module's starting block already holds. Command
  // lists record R for a read, W for a write and X for a reset. For writesLost 99, each of three
  // writes is followed by two reads before the result is kWriteUnanswered, which makes ten
  // commands. The 150 ms delay row exceeds the 100 ms attempt timeout, so its command sequence is
  // not compared; only its single write is checked.
  return {
      {"port given, work-mode byte 0xFF kept",
       {},
       0xFF,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R},
       port,
       true},
      {"port given, work-mode byte 7 kept",
       {},
       7,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R},
       port,
       true},
      {"already holds the plan",
       {},
       0,
       {.name = "Pump"},
       write,
       ApplyOutcome::kUnchanged,
       {R},
       {},
       false},
      {"dry run writes nothing",
       {},
       0,
       {.port = 1234},
       dry,
       ApplyOutcome::kWouldChange,
       {R},
       port,
       false},
      {"dry run of a module that holds the plan",
       {},
       0,
       {.port = 8000},
       dry,
       ApplyOutcome::kUnchanged,
       {R},
       {},
       false},
      {"silent module",
       {.silent = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kNoAnswer,
       {R, R, R},
       {},
       false},
      {"read answered with length 40",
       {.readLength = 40},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kReadFailed,
       {R},
       {},
       false},
      {"read answer cut to 24 bytes",
       {.readSize = 24},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kReadFailed,
       {R},
       {},
       false},
      {"read answer one byte short of the block",
       {.readSize = 65},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kReadFailed,
       {R},
       {},
       false},
      {"echo differs",
       {.badEcho = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kWriteFailed,
       {R, W},
       port,
       true},
      {"read-back differs, and again after a quiet time",
       {.keepsOtherBlock = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kVerifyFailed,
       {R, W, R, R},
       port,
       false},
      // One MAC, two modules: the read is not written from.
      {"a second module answers the read with its own block",
       {.twinBlock = TwinBlock()},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kAmbiguous,
       {R},
       {},
       false},
      {"a second module answers the same block from another address",
       {.twinBlock = ModuleBlock(), .twinFromOwnSocket = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kAmbiguous,
       {R},
       {},
       false},
      {"a second module answers late, within one timeout",
       {.twinBlock = TwinBlock(), .twinDelay = 60ms},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kAmbiguous,
       {R},
       {},
       false},
      {"a second module in a dry run",
       {.twinBlock = TwinBlock()},
       0,
       {.port = 1234},
       dry,
       ApplyOutcome::kAmbiguous,
       {R},
       {},
       false},
      {"one module answering each read twice alike is one module",
       {.readsAnsweredTwice = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R},
       port,
       true},
      // One stray answer decides nothing.
      {"a late repeat of the first read answer comes before the read-back",
       {.repeatsFirstReadAnswer = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R, R},
       port,
       true},
      // A write is sent again only after a read shows it did not arrive.
      {"echo lost, the write taken: read, set, written once",
       {.echoesNoWrite = true},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R},
       port,
       true},
      {"first write lost: read twice, written again",
       {.writesLost = 1},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {R, W, R, R, W, R},
       port,
       true},
      {"every write lost: three writes, each after two reads",
       {.writesLost = 99},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kWriteUnanswered,
       {R, W, R, R, W, R, R, W, R, R},
       port,
       false},
      {"answers come after the timeout: written once",
       {.delay = 150ms},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kSet,
       {},
       port,
       true,
       1},
      // The echo must carry length 42 and the block.
      {"echo with length byte 0",
       {.echoLength = 0},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kWriteFailed,
       {R, W},
       port,
       true},
      {"echo cut after its header",
       {.echoSize = 24},
       0,
       {.port = 1234},
       write,
       ApplyOutcome::kWriteFailed,
       {R, W},
       port,
       true},
      {"broadcast address with the module's own mask",
       {},
       0,
       {.ip = (192u << 24) | (168u << 16) | (1u << 8) | 255u},
       write,
       ApplyOutcome::kAddressRefused,
       {R},
       {PlanField::kIp},
       false},
      {"network address with the module's own mask",
       {},
       0,
       {.ip = (192u << 24) | (168u << 16) | (1u << 8)},
       dry,
       ApplyOutcome::kAddressRefused,
       {R},
       {PlanField::kIp},
       false},
      {"reset after a verified write",
       {},
       0,
       {.port = 1234},
       reset,
       ApplyOutcome::kSet,
       {R, W, R, X},
       port,
       true},
      {"reset nobody answers is sent once",
       {.resetSilent = true},
       0,
       {.port = 1234},
       reset,
       ApplyOutcome::kResetUnconfirmed,
       {R, W, R, X},
       port,
       true},
      {"no reset without a write", {}, 0, {}, reset, ApplyOutcome::kUnchanged, {R}, {}, false},
  };
}

// Lets gtest name each parameter by its `what` text instead of dumping the struct's bytes.
void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.what; }

class PipelineTest : public ::testing::TestWithParam<PipelineCase> {};

// Runs one plan entry against one fake module, then checks the report, what the module heard, and
// the block it ends with.
TEST_P(PipelineTest, ReadChangeWriteVerify) {
  const PipelineCase& c = GetParam();
  FakeModules modules;
  const Block before = ModuleBlock(c.modeByte);
  // The module starts holding `before`, which is built with the row's mode byte.
  modules.Add(kMac, before, c.behaviour);
  modules.Start();
  BatchSettings settings;
  // 100 ms per attempt: the 60 ms twin delay falls within it, and the 150 ms delayed answers fall
  // after it.
  settings.attemptTimeout = 100ms;
  // The batch binds the modules' reply port on the loopback adapter and sends to the modules'
  // port.
  BatchExchange batch({test::LoopbackAdapter(), modules.replyPort(), modules.port()}, settings);
  // Open returns a failure only when it could not open; an empty optional means it is ready.
  ASSERT_FALSE(batch.Open().has_value());
  // The plan's line number is carried through to the report unchanged.
  const PlanEntry entry{.mac = kMac, .changes = c.changes, .line = 2};
  std::vector<ModuleReport> streamed;
  // Never set, so ApplyPlan runs every entry to its end.
  const std::atomic<bool> stop{false};
  const ApplyResult result = ApplyPlan(
      batch, Plan{{entry}}, c.options, [&](const ModuleReport& r) { streamed.push_back(r); }, stop);
  // Stopping the modules before the checks keeps their recorded requests and blocks from changing
  // underneath them.
  modules.Stop();

  ASSERT_EQ(result.modules.size(), 1u);
  const ModuleReport& r = result.modules[0];
  // Compared as code strings, so a failure prints readable outcome names.
  EXPECT_EQ(ApplyOutcomeCode(r.outcome), std::string(ApplyOutcomeCode(c.outcome)));
  EXPECT_EQ(r.changed, c.changed);
  EXPECT_EQ(r.line, 2);
  // The streaming callback must fire exactly once for the one module, with the same outcome as the
  // final result.
  ASSERT_EQ(streamed.size(), 1u) << "each module is reported once, as it ends";
  EXPECT_EQ(streamed[0].outcome, r.outcome);
  const std::vector<std::uint8_t> heardCommands = modules.Commands(kMac);
  // An empty list in the row means the sequence is not checked; the write count still is.
  if (!c.commands.empty()) {
    EXPECT_EQ(heardCommands, c.commands);
  }
  // W is the write command code, so this counts the writes the module actually heard.
  const auto writes = std::count(heardCommands.begin(), heardCommands.end(), W);
  EXPECT_EQ(writes, c.writes >= 0 ? c.writes : std::count(c.commands.begin(), c.commands.end(), W));
  // The report's write count must match what the module heard.
  EXPECT_EQ(r.writes, writes);

  // The expected block is computed independently from the entry and the starting block.
  const Block planned = ApplyEntry(entry, before);
  const std::vector<ModulePacket> heard = modules.Requests(kMac);
  // Every write, including each resend, must carry the full planned block.
  for (const ModulePacket& p : heard) {
    if (p.command() == W) {
      EXPECT_EQ(test::BlockIn(p), planned) << "the write carries the plan";
    }
  }
  // `written` means at least one write was sent, even if it failed afterwards.
  EXPECT_EQ(r.written, writes > 0);
  if (c.holdsPlan) {
    EXPECT_EQ(modules.BlockOf(kMac), planned);
  } else if (!c.behaviour.keepsOtherBlock) {
    EXPECT_EQ(modules.BlockOf(kMac), before) << "the module must not have been changed";
  }
  // A failed verify must report the block that was read back, which is the one the module really
  // holds.
  if (c.outcome == ApplyOutcome::kVerifyFailed) {
    ASSERT_TRUE(r.readBack.has_value());
    EXPECT_EQ(*r.readBack, modules.BlockOf(kMac));
  }
  // With two answers to one read, nothing is taken as the starting block. Both answers are
  // reported, the module's own first and then the twin's.
  if (c.outcome == ApplyOutcome::kAmbiguous) {
    EXPECT_FALSE(r.before.has_value()) << "an ambiguous read is no read";
    ASSERT_EQ(r.answers.size(), 2u) << "both answers are named";
    EXPECT_EQ(r.answers[0].ip, DecodeBlock(before).ip);
    EXPECT_EQ(r.answers[1].ip, DecodeBlock(*c.behaviour.twinBlock).ip);
  }
}

// One test instance per row of Cases().
INSTANTIATE_TEST_SUITE_P(Cases, PipelineTest, ::testing::ValuesIn(Cases()));

// Many modules in one run: each gets its own entry's values, and the silent one is named.
TEST(PipelineManyTest, EachModuleGetsItsOwnEntry) {
  // Forty modules in one run, each with its own plan entry.
  FakeModules modules;
  Plan plan;
  for (std::uint8_t i = 1; i <= 40; ++i) {
    // MACs differ only in their last byte, i, which also drives the entry's values.
    const MacAddress mac{2, 0, 0, 0, 0, i};
    // Module 17 never answers, so its report must be kNoAnswer while all the others succeed.
    modules.Add(mac, ModuleBlock(), {.silent = i == 17});
    // Each entry plans the name "M" followed by i and an address whose low byte is i, and sits on
    // plan line i + 1.
    plan.entries.push_back({.mac = mac,
                            .changes = {.name = "M" + std::to_string(i), .ip = (10u << 24) | i},
                            .line = i + 1});
  }
  modules.Start();
  BatchSettings settings;
  settings.attemptTimeout = 100ms;
  // At most 8 requests out at once, so 40 modules need the engine to keep the window moving.
  settings.maxOutstanding = 8;
  BatchExchange batch({test::LoopbackAdapter(), modules.replyPort(), modules.port()}, settings);
  ASSERT_FALSE(batch.Open().has_value());
  const std::atomic<bool> stop{false};
  // Default options write; a null report callback is accepted.
  const ApplyResult result = ApplyPlan(batch, plan, {}, nullptr, stop);
  modules.Stop();
  // Reports come back in plan order, which the index loop below relies on.
  ASSERT_EQ(result.modules.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    const ModuleReport& r = result.modules[i];
    const PlanEntry& e = plan.entries[i];
    EXPECT_EQ(r.mac, e.mac);
    if (e.mac[5] == 17) {
      EXPECT_EQ(r.outcome, ApplyOutcome::kNoAnswer);
      // The silent module must still hold its starting block.
      EXPECT_EQ(modules.BlockOf(e.mac), ModuleBlock());
      continue;
    }
    EXPECT_EQ(r.outcome, ApplyOutcome::kSet) << FormatMacText(e.mac);
    // Checked in the module's block itself, not only in the report.
    const ModuleParams p = DecodeBlock(modules.BlockOf(e.mac));
    EXPECT_EQ(p.ip, *e.changes.ip);
    EXPECT_EQ(p.name, *e.changes.name);
  }
}

}  // namespace
}  // namespace nw
