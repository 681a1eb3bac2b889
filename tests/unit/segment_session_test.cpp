// The session every front end calls, against modules played on the loopback adapter: how each
// call ends, what the modules hear, and one exchange at a time per adapter and port.
#include "operations/segment_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/run_lock.h"
#include "operations/segment_lock.h"
#include "support/fake_modules.h"
#include "support/fake_session.h"

// GCC 12 takes the empty name of a designated initialiser in these case tables for an
// uninitialised std::optional<std::string> (a false positive of its flow analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace nw {
// Named, not anonymous: this file shares a unity build with apply_plan_test.cpp.
namespace session_test {

using namespace std::chrono_literals;
using test::FakeBehaviour;
using test::FakeModules;
using test::ModuleBlock;
using test::R;
using test::TwinBlock;
using test::W;

constexpr MacAddress kMac = test::kModuleMac;

struct SetCase {
  const char* what;
  FakeBehaviour behaviour;
  ConfigChanges changes;
  OutcomeCode ending;
  bool silence;
  OutcomeCode readEnding;
  std::vector<std::uint8_t> heard;  // what the module heard, in order
  bool refusedFirst;                // problems found before anything was sent
};

std::vector<SetCase> SetCases() {
  return {
      {"a port: read, written, echo, read back",
       {},
       {.port = 1234},
       OutcomeCode::kCompleted,
       false,
       OutcomeCode::kCompleted,
       {R, W, R},
       false},
      {"nothing to change: read only",
       {},
       {.port = 8000},
       OutcomeCode::kCompleted,
       false,
       OutcomeCode::kCompleted,
       {R},
       false},
      {"the broadcast address of its mask: nothing sent",
       {},
       {.ip = 0x0A0000FF, .mask = 0xFFFFFF00},
       OutcomeCode::kRefused,
       false,
       OutcomeCode::kRefused,
       {},
       true},
      {"the network address of its mask: nothing sent",
       {},
       {.ip = 0x0A000000, .mask = 0xFFFFFF00},
       OutcomeCode::kRefused,
       false,
       OutcomeCode::kRefused,
       {},
       true},
      {"the network address of the module's own mask: refused after the read",
       {},
       {.ip = 0xC0A80100},
       OutcomeCode::kRefused,
       false,
       OutcomeCode::kCompleted,
       {R},
       false},
      {"a read-back that differs, read again, is a failure",
       {.keepsOtherBlock = true},
       {.port = 1234},
       OutcomeCode::kFailed,
       false,
       OutcomeCode::kCompleted,
       {R, W, R, R},
       false},
      {"an altered echo is a failure",
       {.badEcho = true},
       {.port = 1234},
       OutcomeCode::kFailed,
       false,
       OutcomeCode::kCompleted,
       {R, W},
       false},
      {"two modules answer as one MAC: nothing written, and said so",
       {.twinBlock = TwinBlock()},
       {.port = 1234},
       OutcomeCode::kAmbiguous,
       false,
       OutcomeCode::kAmbiguous,
       {R},
       false},
      {"silence",
       {.silent = true},
       {.port = 1234},
       OutcomeCode::kNoAnswer,
       true,
       OutcomeCode::kNoAnswer,
       {R, R, R},
       false},
  };
}

class SessionSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SessionSetTest, SetIsAOneEntryPlan) {
  const SetCase& c = GetParam();
  FakeModules modules;
  modules.Add(kMac, ModuleBlock(), c.behaviour);
  modules.Start();
  SegmentSession session(test::SessionOptionsFor(modules));
  const SetReport r = session.Set(kMac, c.changes);
  modules.Stop();
  EXPECT_EQ(OutcomeName(r.ending.outcome.code), OutcomeName(c.ending));
  EXPECT_EQ(r.ending.silence, c.silence);
  EXPECT_EQ(OutcomeName(r.readEnding.outcome.code), OutcomeName(c.readEnding));
  EXPECT_EQ(!r.problems.empty(), c.refusedFirst);
  EXPECT_EQ(r.module.has_value(), !c.refusedFirst);
  EXPECT_EQ(modules.Commands(kMac), c.heard);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionSetTest, ::testing::ValuesIn(SetCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SessionTest, ReadAndResetSayHowTheyEnded) {
  FakeModules modules;
  modules.Add(kMac, ModuleBlock());
  modules.Add({2, 0, 0, 0, 0, 2}, ModuleBlock(), {.resetSilent = true});
  modules.Start();
  SegmentSession session(test::SessionOptionsFor(modules));
  const ReadReport read = session.Read(kMac);
  const ReadReport unknown = session.Read({2, 0, 0, 0, 0, 9});
  const ResetReport reset = session.Reset(kMac);
  const ResetReport unconfirmed = session.Reset({2, 0, 0, 0, 0, 2});
  modules.Stop();

  EXPECT_EQ(read.ending, (ExchangeEnding{{OutcomeCode::kCompleted}, false}));
  ASSERT_TRUE(read.config.has_value());
  EXPECT_EQ(read.config->block, ModuleBlock());
  EXPECT_EQ(unknown.ending, (ExchangeEnding{{OutcomeCode::kNoAnswer}, true}));
  EXPECT_EQ(reset.ending, (ExchangeEnding{{OutcomeCode::kCompleted}, false}));
  EXPECT_TRUE(reset.confirmed);
  EXPECT_EQ(unconfirmed.ending, (ExchangeEnding{{OutcomeCode::kCompleted}, true}));
  EXPECT_FALSE(unconfirmed.confirmed);
}

TEST(SessionTest, ZeroPortIsRefusedBeforeAnythingIsSent) {
  FakeModules modules;
  modules.Add(kMac, ModuleBlock());
  modules.Start();
  SessionOptions o = test::SessionOptionsFor(modules);
  o.devicePort = 0;
  SegmentSession session(o);
  EXPECT_EQ(session.Read(kMac).ending.outcome.code, OutcomeCode::kInvalidPort);
  EXPECT_EQ(session.Set(kMac, {.port = 1}).ending.outcome.code, OutcomeCode::kInvalidPort);
  EXPECT_EQ(session.Search().ending.outcome.code, OutcomeCode::kInvalidPort);
  modules.Stop();
  EXPECT_TRUE(modules.Commands(kMac).empty());
}

// A second caller on the same adapter and port is told "busy" (or waits): it never interleaves.
TEST(SessionTest, SecondCallerOnTheSameSegmentIsRefusedWhileOneRuns) {
  FakeModules modules;
  modules.Add(kMac, ModuleBlock());
  modules.Start();
  SessionOptions o = test::SessionOptionsFor(modules);
  o.whenBusy = WhenBusy::kRefuse;
  SegmentSession session(o);
  {
    SegmentLock other(o.adapter.binding.device, o.localPort);
    const auto held = other.Wait();
    EXPECT_EQ(session.Read(kMac).ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_EQ(session.Reset(kMac).ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_EQ(session.Set(kMac, {.port = 1}).ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_EQ(session.Apply(Plan{{PlanEntry{.mac = kMac}}}, {}).ending.outcome.code,
              OutcomeCode::kBusy);
    EXPECT_TRUE(modules.Commands(kMac).empty());
    // Another local port is another segment.
    SessionOptions elsewhere = o;
    elsewhere.localPort = test::FreeLoopbackPort();
    SegmentSession free(elsewhere);
    EXPECT_NE(free.Read(kMac).ending.outcome.code, OutcomeCode::kBusy);
  }
  EXPECT_EQ(session.Read(kMac).ending.outcome.code, OutcomeCode::kCompleted);
  modules.Stop();
}

// Set, apply and backup take the adapter's run lock whatever their local port: while another run
// holds it they send nothing and say who holds it; read and search do not take it.
TEST(SessionTest, RunLockHeldByAnotherRunRefusesWhatWrites) {
  FakeModules modules;
  modules.Add(kMac, ModuleBlock());
  modules.Start();
  SessionOptions o = test::SessionOptionsFor(modules);
  o.runLockWait = 0ms;
  SegmentSession session(o);
  {
    // Other test programs running at the same time may hold the loopback adapter for a moment.
    const RunLock other = RunLock::Take(o.adapter.binding.device, 10s);
    ASSERT_EQ(other.state(), RunLock::State::kTaken);
    const SetReport set = session.Set(kMac, {.port = 1});
    const ApplyReport apply = session.Apply(Plan{{PlanEntry{.mac = kMac}}}, {});
    const BackupReport backup = session.Backup();
    for (const auto* r : {&set.runLock, &apply.runLock, &backup.runLock}) {
      ASSERT_TRUE(r->has_value());
      EXPECT_TRUE((*r)->held);
      EXPECT_EQ((*r)->adapter, o.adapter.binding.device);
    }
    EXPECT_EQ(set.ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_EQ(apply.ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_EQ(backup.ending.outcome.code, OutcomeCode::kBusy);
    EXPECT_TRUE(modules.Commands(kMac).empty()) << "nothing sent while another run holds it";
    EXPECT_EQ(session.Read(kMac).ending.outcome.code, OutcomeCode::kCompleted);
  }
  o.runLockWait = 10s;
  SegmentSession waiting(o);
  EXPECT_EQ(waiting.Set(kMac, {.port = 1}).ending.outcome.code, OutcomeCode::kCompleted);
  modules.Stop();
}

// What a backup reads and what it leaves out: a MAC answered twice alike is one module; a MAC
// answered with another IP or name is two modules (a write would reach both), named with every
// different answer.
TEST(SortOutMacsTest, SharedMacsAreSetApart) {
  constexpr MacAddress kA{2, 0, 0, 0, 0, 1};
  constexpr MacAddress kB{2, 0, 0, 0, 0, 2};
  constexpr MacAddress kC{2, 0, 0, 0, 0, 3};
  const FoundModule a{kA, "10.0.0.1", "A"};
  const FoundModule b1{kB, "10.0.0.2", "B"};
  const FoundModule b2{kB, "10.0.0.9", "B"};
  const FoundModule c1{kC, "10.0.0.3", "C"};
  const FoundModule c2{kC, "10.0.0.3", "other"};
  const FoundOnce r = SortOutMacs({c1, a, b1, a, c2, b2, b1});
  EXPECT_EQ(r.single, (std::vector<MacAddress>{kA}));
  ASSERT_EQ(r.shared.size(), 2u);
  EXPECT_EQ(r.shared[0].mac, kB);
  EXPECT_EQ(r.shared[0].answers, (std::vector<FoundModule>{b1, b2}));
  EXPECT_EQ(r.shared[1].mac, kC);
  EXPECT_EQ(r.shared[1].answers, (std::vector<FoundModule>{c1, c2}));
}

TEST(SessionTest, WaitingCallerRunsAfterTheOneBefore) {
  FakeModules modules;
  modules.Add(kMac, ModuleBlock());
  modules.Start();
  const SessionOptions o = test::SessionOptionsFor(modules);
  SegmentSession first(o);
  SegmentSession second(o);
  ExchangeEnding a, b;
  std::thread t([&] { a = first.Set(kMac, {.port = 1111}).ending; });
  b = second.Set(kMac, {.port = 2222}).ending;
  t.join();
  modules.Stop();
  EXPECT_EQ(a.outcome.code, OutcomeCode::kCompleted);
  EXPECT_EQ(b.outcome.code, OutcomeCode::kCompleted);
  // Each set is read, write, read back, one after the other: never two reads in a row.
  const std::vector<std::uint8_t> heard = modules.Commands(kMac);
  EXPECT_EQ(heard, (std::vector<std::uint8_t>{R, W, R, R, W, R}));
}

TEST(SessionTest, SearchReportsRowsAsTheyArriveThenConflicts) {
  FakeModules modules;
  const MacAddress other{2, 0, 0, 0, 0, 2};
  const auto answerSearch = [](const MacAddress& mac, const char* ip) {
    return [mac, ip](const ModulePacket& request, int) {
      std::vector<test::Scheduled> out;
      if (request.command() != CMD_SEARCH) return out;
      ModulePacket p = test::ReplyFrom(mac, CMD_SEARCH | REPLY_BIT);
      std::copy_n(ip, std::strlen(ip), p.bytes.begin() + offset::kBody);
      out.push_back({0ms, test::Bytes(p)});
      return out;
    };
  };
  // A search request carries no MAC: the fake answers it as the module with MAC 0.
  modules.Add(MacAddress{}, ModuleBlock(), {}, [&](const ModulePacket& request, int nth) {
    auto first = answerSearch(kMac, "10.0.0.5")(request, nth);
    auto second = answerSearch(other, "10.0.0.5")(request, nth);
    first.insert(first.end(), second.begin(), second.end());
    return first;
  });
  modules.Start();
  SegmentSession session(test::SessionOptionsFor(modules));
  std::size_t rows = 0;
  const SearchReport r =
      session.Search([&](const std::vector<FoundModule>& batch) { rows += batch.size(); });
  modules.Stop();
  EXPECT_EQ(r.ending, (ExchangeEnding{{OutcomeCode::kCompleted}, true}));
  ASSERT_EQ(r.modules.size(), 2u);
  EXPECT_EQ(rows, 2u);
  ASSERT_EQ(r.conflicts.size(), 2u);
  EXPECT_EQ(r.conflicts[0].sharedWith, 1u);
  EXPECT_EQ(r.conflicts[1].sharedWith, 1u);
}

TEST(WatchRoundsTest, AppearedDisappearedChanged) {
  const FoundModule a{{2, 0, 0, 0, 0, 1}, "10.0.0.1", "A"};
  const FoundModule b{{2, 0, 0, 0, 0, 2}, "10.0.0.2", "B"};
  const FoundModule c{{2, 0, 0, 0, 0, 3}, "10.0.0.3", "C"};
  const FoundModule bRenamed{b.mac, b.ip, "B2"};
  const FoundModule bMoved{b.mac, "10.0.0.9", b.name};
  const struct {
    const char* what;
    std::vector<FoundModule> previous, answers;
    RoundChanges expected;
  } cases[] = {
      {"first round: everything appeared", {}, {a, b}, {{a, b}, {}, {}, {a, b}}},
      {"nothing changed", {a, b}, {b, a}, {{}, {}, {}, {b, a}}},
      {"one gone, one new", {a, b}, {c, a}, {{c}, {b}, {}, {c, a}}},
      {"renamed", {a, b}, {a, bRenamed}, {{}, {}, {{b, bRenamed}}, {a, bRenamed}}},
      {"another IP", {b}, {bMoved}, {{}, {}, {{b, bMoved}}, {bMoved}}},
      {"an answer twice counts once", {a}, {a, a}, {{}, {}, {}, {a}}},
      {"silence: all gone", {a, b}, {}, {{}, {a, b}, {}, {}}},
  };
  for (const auto& t : cases) {
    const RoundChanges got = CompareRounds(t.previous, t.answers);
    EXPECT_EQ(got.appeared, t.expected.appeared) << t.what;
    EXPECT_EQ(got.disappeared, t.expected.disappeared) << t.what;
    EXPECT_EQ(got.changed, t.expected.changed) << t.what;
    EXPECT_EQ(got.present, t.expected.present) << t.what;
  }
}

TEST(SessionTest, WatchRunsItsRoundsAndStops) {
  FakeModules modules;
  modules.Start();
  SegmentSession session(test::SessionOptionsFor(modules));
  std::vector<int> numbers;
  const WatchReport r =
      session.Watch({.interval = 10ms, .rounds = 2},
                    [&](const WatchRound& round) { numbers.push_back(round.number); });
  StopFlag stop{true};
  const WatchReport stopped = session.Watch({}, nullptr, &stop);
  modules.Stop();
  EXPECT_EQ(r.ending.outcome.code, OutcomeCode::kCompleted);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(stopped.rounds, 0);
}

}  // namespace session_test
}  // namespace nw
