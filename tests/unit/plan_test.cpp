// The plan's checks, the address rules and a plan entry worked on the raw parameter block.
#include "operations/plan.h"

#include <gtest/gtest.h>

#include "operations/params_block.h"

// GCC 12 takes the empty name of a designated initialiser in these case tables for an
// uninitialised std::optional<std::string> (a false positive of its flow analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace nw {
namespace {

// Packs four octets with the first one highest, so Ip(192, 168, 1, 1) is 0xC0A80101.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// Every entry gets MAC 02:00:00:00:00:<macLast>, so equal macLast values make a duplicate MAC;
// line is the plan line problems are reported against.
PlanEntry Entry(std::uint8_t macLast, int line, ConfigChanges changes = {}) {
  return {.mac = {2, 0, 0, 0, 0, macLast}, .changes = std::move(changes), .line = line};
}

struct PlanCase {
  const char* what;
  std::vector<PlanEntry> entries;
  // Each expected problem reads {line, kind, field, earlier line}: the earlier line is that of the
  // entry clashed with, 0 when there is none, and the field is empty for plan-wide and MAC
  // problems.
  std::vector<PlanProblem> problems;
};

std::vector<PlanCase> PlanCases() {
  const PlanEntry withIp = Entry(1, 2, {.ip = Ip(10, 0, 0, 5)});
  const PlanEntry sameIp = Entry(2, 3, {.ip = Ip(10, 0, 0, 5)});
  // The network and broadcast cases carry their own mask; withIp and sameIp give no mask and pass
  // alone.
  const PlanEntry network = Entry(3, 4, {.ip = Ip(192, 168, 1, 0), .mask = Ip(255, 255, 255, 0)});
  const PlanEntry broadcast =
      Entry(4, 5, {.ip = Ip(172, 16, 255, 255), .mask = Ip(255, 255, 0, 0)});
  const PlanEntry badMask = Entry(5, 6, {.mask = Ip(255, 0, 255, 0)});
  const PlanEntry longName = Entry(6, 7, {.name = std::string(22, 'n')});
  const PlanEntry nul = Entry(7, 8, {.name = std::string("a\0b", 3)});
  const PlanEntry mode = Entry(8, 9, {.mode = 4});
  const PlanEntry slash31 = Entry(9, 10, {.ip = Ip(10, 1, 1, 0), .mask = Ip(255, 255, 255, 254)});
  // good sits at each limit that still passes: a 21-byte name and work mode 3.
  const PlanEntry good = Entry(10, 11,
                               {.name = std::string(21, 'x'),
                                .mode = 3,
                                .ip = Ip(192, 168, 1, 1),
                                .mask = Ip(255, 255, 255, 0)});
  using K = PlanProblemKind;
  using F = PlanField;
  return {
      {"empty plan", {}, {{0, K::kNoModules, std::nullopt, 0}}},
      {"a good plan", {good, withIp, slash31}, {}},
      {"a MAC twice",
       {Entry(1, 2), Entry(2, 3), Entry(1, 4)},
       {{4, K::kMacTwice, std::nullopt, 2}}},
      {"two modules given one IP", {withIp, sameIp}, {{3, K::kIpTwice, F::kIp, 2}}},
      {"network address of its own mask", {network}, {{4, K::kNetworkAddress, F::kIp, 0}}},
      {"broadcast address of its own mask", {broadcast}, {{5, K::kBroadcastAddress, F::kIp, 0}}},
      {"mask with a gap", {badMask}, {{6, K::kBadMask, F::kMask, 0}}},
      {"name of 22 bytes", {longName}, {{7, K::kNameTooLong, F::kName, 0}}},
      {"name with a NUL", {nul}, {{8, K::kNameHasNul, F::kName, 0}}},
      {"work mode 4", {mode}, {{9, K::kModeOutOfRange, F::kMode, 0}}},
      {"every problem is named, in entry order",
       {withIp, network, sameIp, Entry(1, 12)},
       {{4, K::kNetworkAddress, F::kIp, 0},
        {3, K::kIpTwice, F::kIp, 2},
        {12, K::kMacTwice, std::nullopt, 2}}},
  };
}

// GoogleTest prints a parameter through this PrintTo, so a failing case is named by its text
// rather than as raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class PlanCheckTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanCheckTest, FindsEveryProblem) {
  const PlanCase& c = GetParam();
  EXPECT_EQ(CheckPlan(Plan{c.entries}), c.problems) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanCheckTest, ::testing::ValuesIn(PlanCases()));

TEST(HostAddressTest, NetworkAndBroadcastOfTheMask) {
  struct Case {
    std::uint32_t ip, mask;
    AddressProblem expected;
  };
  const Case cases[] = {
      {Ip(192, 168, 1, 1), Ip(255, 255, 255, 0), AddressProblem::kNone},
      {Ip(192, 168, 1, 0), Ip(255, 255, 255, 0), AddressProblem::kNetworkAddress},
      {Ip(192, 168, 1, 255), Ip(255, 255, 255, 0), AddressProblem::kBroadcastAddress},
      {Ip(192, 168, 1, 255), Ip(255, 255, 0, 0), AddressProblem::kNone},
      {Ip(10, 0, 0, 3), Ip(255, 255, 255, 252), AddressProblem::kBroadcastAddress},
      {Ip(10, 0, 0, 0), Ip(255, 255, 255, 254), AddressProblem::kNone},
      {Ip(10, 0, 0, 7), Ip(255, 255, 255, 255), AddressProblem::kNone},
      {Ip(0, 0, 0, 0), Ip(0, 0, 0, 0), AddressProblem::kNetworkAddress},
      {Ip(10, 0, 0, 1), Ip(255, 0, 255, 0), AddressProblem::kBadMask},
      {Ip(10, 0, 0, 1), Ip(0, 0, 0, 255), AddressProblem::kBadMask},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckHostAddress(c.ip, c.mask), c.expected)
        << FormatIpv4(c.ip) << " / " << FormatIpv4(c.mask);
  }
}

TEST(DottedIpv4Test, ReadsOnlyFourOctets) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"192.168.1.101", Ip(192, 168, 1, 101)},
      {"0.0.0.0", 0u},
      {"255.255.255.255", 0xFFFFFFFFu},
      {"010.1.1.1", std::nullopt},  // decimal 10 or octal 8: ambiguous, refused
      {"10.0.1.0", Ip(10, 0, 1, 0)},
      {"256.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"", std::nullopt},
      {"1.2.3.1000", std::nullopt},
      {"a.b.c.d", std::nullopt},
  };
  // Exactly four decimal octets of 0-255 with nothing around them: too few or too many parts, an
  // empty part, a trailing space, letters or an octet above 255 are refused.
  for (const Case& c : cases) EXPECT_EQ(ParseDottedIpv4(c.text), c.expected) << c.text;
}

// A block as a module might hold it: a name with bytes after its NUL, an odd work-mode byte.
ParamsBlock OddBlock(std::uint8_t modeByte) {
  ParamsBlock b{};
  const char name[] = "Pump\0junk";
  // Copies the nine bytes of "Pump\0junk" without the array's final NUL; the rest of the 21-byte
  // name field stays zero.
  std::copy(name, name + sizeof name - 1, b.begin());
  b[21] = modeByte;
  // Bytes 22-41 get i * 7 modulo 256, so each is non-zero and differs from the others.
  for (std::size_t i = 22; i < kParamsSize; ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}

// Which field a block byte belongs to, from the wire layout.
PlanField FieldOfByte(std::size_t i) {
  if (i < 21) return PlanField::kName;
  if (i == 21) return PlanField::kMode;
  // Ranges from the layout: IP 22-25, mask 26-29, gateway 30-33, port 34-35, target IP 36-39,
  // target port 40-41.
  if (i < 26) return PlanField::kIp;
  if (i < 30) return PlanField::kMask;
  if (i < 34) return PlanField::kGateway;
  if (i < 36) return PlanField::kPort;
  if (i < 40) return PlanField::kTargetIp;
  return PlanField::kTargetPort;
}

TEST(ParamsBlockTest, FieldsNotGivenKeepTheirBytes) {
  struct Case {
    const char* what;
    std::uint8_t modeByte;
    ConfigChanges changes;
    std::vector<PlanField> changed;
  };
  const Case cases[] = {
      {"port only, mode byte 0xFF", 0xFF, {.port = 1234}, {PlanField::kPort}},
      {"port only, mode byte 7", 7, {.port = 1234}, {PlanField::kPort}},
      {"nothing given", 0xFF, {}, {}},
      {"same name keeps the bytes after its NUL", 2, {.name = "Pump"}, {}},
      {"mode 3 over byte 7 is a change", 7, {.mode = 3}, {PlanField::kMode}},
      {"ip and target port",
       0,
       {.ip = Ip(10, 0, 0, 9), .targetPort = 65535},
       {PlanField::kIp, PlanField::kTargetPort}},
  };
  for (const Case& c : cases) {
    const ParamsBlock read = OddBlock(c.modeByte);
    const ConfigChanges& e = c.changes;
    // The entry has no block, so ApplyEntry starts from the block read and writes just the given
    // fields.
    const ParamsBlock out = ApplyEntry({.changes = e}, read);
    EXPECT_EQ(ChangedFields(read, out), c.changed) << c.what;
    // Outside the changed fields every byte is the one read.
    for (std::size_t i = 0; i < kParamsSize; ++i) {
      const bool inChanged = std::any_of(c.changed.begin(), c.changed.end(),
                                         [i](PlanField f) { return FieldOfByte(i) == f; });
      if (!inChanged) {
        EXPECT_EQ(out[i], read[i]) << c.what << ", byte " << i;
      }
    }
    const ModuleParams p = DecodeBlock(out);
    if (e.port) {
      EXPECT_EQ(p.port, *e.port) << c.what;
    }
    if (e.ip) {
      EXPECT_EQ(p.ip, *e.ip) << c.what;
    }
    if (e.targetPort) {
      EXPECT_EQ(p.targetPort, *e.targetPort) << c.what;
    }
    if (e.mode) {
      // The mode is compared as the byte written, since decoding would turn any byte above 3 into
      // 3.
      EXPECT_EQ(WorkModeByteIn(out), static_cast<std::uint8_t>(*e.mode)) << c.what;
    }
  }
}

TEST(ParamsBlockTest, NewNameFillsTheFieldWithZeros) {
  const ParamsBlock read = OddBlock(1);
  PlanEntry e;
  e.changes.name = "AB";
  const ParamsBlock out = ApplyEntry(e, read);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(out[1], 'B');
  // A shorter new name zeroes the rest of its field, wiping the junk that followed the old name's
  // NUL.
  for (std::size_t i = 2; i < kNameSize; ++i) EXPECT_EQ(out[i], 0) << "byte " << i;
  EXPECT_TRUE(std::equal(out.begin() + kNameSize, out.end(), read.begin() + kNameSize));
  e.changes.name = std::string(21, 'Z');
  const ParamsBlock full = ApplyEntry(e, read);
  EXPECT_EQ(full[20], 'Z');
  EXPECT_EQ(full[21], 1) << "a 21-byte name leaves the work-mode byte alone";
}

// A backup's entry at 10.0.0.<host>/<mask>, gateway 10.0.0.254.
PlanEntry Recorded(std::uint8_t macLast, int line, std::uint32_t ip,
                   std::uint32_t mask = Ip(255, 255, 255, 0), ConfigChanges edits = {}) {
  PlanEntry e = Entry(macLast, line, std::move(edits));
  ModuleParams p;
  p.ip = ip;
  p.mask = mask;
  p.gateway = Ip(10, 0, 0, 254);
  e.block = EncodeParamsBlock(p);
  return e;
}

// States a backup recorded are put back with a warning; the same state typed in by a person (an
// edit of a backup's entry included) refuses the plan.
TEST(RecordedStateTest, WarnsForTheBlocksValuesRefusesEdits) {
  using K = PlanProblemKind;
  using F = PlanField;
  const std::uint32_t shared = Ip(10, 0, 0, 5);
  const std::uint32_t gap = Ip(255, 255, 0, 255);
  const struct {
    const char* what;
    std::vector<PlanEntry> entries;
    // refused is what CheckPlan must return and warned what PlanWarnings must return; in each case
    // one list is empty, and the last problem value is true only among the warnings.
    std::vector<PlanProblem> refused, warned;
  } cases[] = {
      {"two recorded modules with one IP",
       {Recorded(1, 2, shared), Recorded(2, 3, shared)},
       {},
       {{3, K::kIpTwice, F::kIp, 2, true}}},
      {"one of them edited to that IP",
       {Recorded(1, 2, shared),
        Recorded(2, 3, Ip(10, 0, 0, 6), Ip(255, 255, 255, 0), {.ip = shared})},
       {{3, K::kIpTwice, F::kIp, 2, false}},
       {}},
      {"a recorded mask with a gap",
       {Recorded(1, 2, shared, gap)},
       {},
       {{2, K::kBadMask, F::kMask, 0, true}}},
      {"that mask typed in",
       {Recorded(1, 2, shared, Ip(255, 255, 255, 0), {.mask = gap})},
       {{2, K::kBadMask, F::kMask, 0, false}},
       {}},
      {"a recorded broadcast address",
       {Recorded(1, 2, Ip(10, 0, 0, 255))},
       {},
       {{2, K::kBroadcastAddress, F::kIp, 0, true}}},
      {"a recorded loopback IP",
       {Recorded(1, 2, Ip(127, 0, 0, 1), Ip(255, 0, 0, 0))},
       {},
       {{2, K::kUnusableIp, F::kIp, 0, true}}},
      {"a loopback IP by hand",
       {Entry(1, 2, {.ip = Ip(127, 0, 0, 1)})},
       {{2, K::kUnusableIp, F::kIp, 0, false}},
       {}},
      {"a hand-written entry and a recorded one with one IP",
       {Entry(1, 2, {.ip = shared}), Recorded(2, 3, shared)},
       {{3, K::kIpTwice, F::kIp, 2, false}},
       {}},
  };
  // Whether a clash refuses or warns turns on whether any side of it was typed in: a hand-written
  // entry paired with a recorded one refuses.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckPlan(Plan{c.entries}), c.refused) << c.what;
    EXPECT_EQ(PlanWarnings(Plan{c.entries}), c.warned) << c.what;
  }
}

// A backup's entry gives the module its recorded block, whatever the module holds, with a
// person's edits put in; values equal to the block's are no edits.
TEST(ParamsBlockTest, RecordedBlockWithEditsReplacesWhatWasRead) {
  const ParamsBlock recorded = OddBlock(0xFF);
  const ParamsBlock read = OddBlock(1);
  PlanEntry e;
  e.block = recorded;
  // With a block the read bytes are ignored: the result is the recorded block though the module
  // holds mode byte 1.
  EXPECT_EQ(ApplyEntry(e, read), recorded);
  e.changes = {.name = "Pump", .port = 1234};
  e.changes.mode = 3;
  // KeepOnlyEdits drops changes equal to the block's values: "Pump" is its name; mode 3 stays
  // because the block's byte is 0xFF, and port 1234 stays because its bytes 34-35 are 238 and 245.
  KeepOnlyEdits(e);
  EXPECT_EQ(e.changes, (ConfigChanges{.mode = 3, .port = 1234})) << "the name is the block's";
  const ParamsBlock out = ApplyEntry(e, read);
  EXPECT_EQ(ChangedFields(recorded, out),
            (std::vector<PlanField>{PlanField::kMode, PlanField::kPort}));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kNameSize, recorded.begin()))
      << "the bytes after the name's NUL come from the block";
}

TEST(ParamsBlockTest, WriteRequestCarriesTheBlockExactly) {
  const ParamsBlock block = OddBlock(0xFF);
  const MacAddress mac{2, 0, 0, 0, 1, 2};
  const ModulePacket p = BuildWriteRequest(mac, block);
  EXPECT_TRUE(HasMagic(p));
  EXPECT_EQ(p.command(), CMD_SET_CONFIG);
  EXPECT_EQ(p.mac(), mac);
  EXPECT_EQ(p.length(), kParamsSize);
  EXPECT_EQ(ParamsBlockOf(p), block);
  // Offset 66 is 24 + 42, the first byte past the block; every later byte must be zero.
  EXPECT_TRUE(std::all_of(p.bytes.begin() + 66, p.bytes.end(), [](auto b) { return b == 0; }));
}

}  // namespace
}  // namespace nw
