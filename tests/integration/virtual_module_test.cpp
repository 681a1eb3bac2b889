// The simulated module's answers and its fault switches, as tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fault_switches.h"
#include "virtual_module.h"

namespace nw::sim {
namespace {

// Module number 2 gets this MAC: the number is written into the last two bytes, after a leading
// 0x02.
const MacAddress kMac2 = {0x02, 0, 0, 0, 0, 0x02};

// Wraps BuildRequest, addressing module 2 unless a row names another MAC. Search rows pass {}
// instead.
ModulePacket Request(Command command, const MacAddress& mac = kMac2,
                     const ModuleParams* params = nullptr) {
  return BuildRequest(command, mac, params);
}

// Re-reads an answer datagram as a ModulePacket so its fields can be inspected.
ModulePacket AsPacket(const Datagram& d) { return ModulePacket::FromDatagram(d.data(), d.size()); }

TEST(VirtualModule, IdentityCountsFromItsNumber) {
  const struct {
    int number;
    MacAddress mac;
    const char* name;
    const char* ip;
  } cases[] = {
      {1, {2, 0, 0, 0, 0, 1}, "SIM MODULE 1", "192.168.1.101"},
      {3, {2, 0, 0, 0, 0, 3}, "SIM MODULE 3", "192.168.1.103"},
      // Host addresses only: after x.x.x.254 comes the next /24's x.x.x.1.
      {154, {2, 0, 0, 0, 0, 154}, "SIM MODULE 154", "192.168.1.254"},
      {155, {2, 0, 0, 0, 0, 155}, "SIM MODULE 155", "192.168.2.1"},
      {300, {2, 0, 0, 0, 1, 0x2C}, "SIM MODULE 300", "192.168.2.146"},
      {1000, {2, 0, 0, 0, 3, 0xE8}, "SIM MODULE 1000", "192.168.5.84"},
      {65535, {2, 0, 0, 0, 0xFF, 0xFF}, "SIM MODULE 65535", "192.169.3.103"},
  };
  for (const auto& c : cases) {
    VirtualModule m(c.number);
    EXPECT_EQ(m.mac(), c.mac) << c.number;
    EXPECT_EQ(m.config().name, c.name);
    EXPECT_EQ(FormatIpv4(m.config().ip), c.ip);
  }
}

// Up to the last module number, every module has a MAC, an IP and a name of its own, and no IP
// is the network or broadcast address of the module's /24.
TEST(VirtualModule, EveryModuleHasAnIdentityOfItsOwn) {
  // Duplicates collapse in a set, so any collision leaves a set smaller than kMaxModules.
  std::set<MacAddress> macs;
  std::set<std::uint32_t> ips;
  std::set<std::string> names;
  for (std::uint32_t n = 1; n <= kMaxModules; ++n) {
    const VirtualModule m(static_cast<int>(n));
    const ModuleParams c = m.config();
    // The low octet is the host part within the module's /24.
    const std::uint32_t host = c.ip & 0xFF;
    ASSERT_TRUE(host != 0 && host != 255) << n << ": " << FormatIpv4(c.ip);
    // Every generated name must fit the name field.
    ASSERT_LE(c.name.size(), kNameSize) << n;
    macs.insert(m.mac());
    ips.insert(c.ip);
    names.insert(c.name);
  }
  EXPECT_EQ(macs.size(), kMaxModules);
  EXPECT_EQ(ips.size(), kMaxModules);
  EXPECT_EQ(names.size(), kMaxModules);
}

// Each request gets exactly one datagram, with the expected reply code. The configuration answer
// is a full kPacketSize packet whose length byte is kParamsSize, and it decodes back to config().
TEST(VirtualModule, AnswersEachRequestByTheTable) {
  VirtualModule m(2);
  // This search names no module's own MAC, yet module 2 answers, putting its own MAC in the
  // answer.
  const auto search = m.Answer(Request(CMD_SEARCH, {}));
  ASSERT_EQ(search.size(), 1u);
  const ModulePacket s = AsPacket(search[0]);
  EXPECT_TRUE(IsReply(s, 0x84));
  EXPECT_EQ(s.mac(), kMac2);
  EXPECT_EQ(DecodeSearchAnswer(s).ip, "192.168.1.102");
  EXPECT_EQ(DecodeSearchAnswer(s).name, "SIM MODULE 2");

  const auto read = m.Answer(Request(CMD_GET_CONFIG));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].size(), kPacketSize);
  EXPECT_TRUE(IsReply(AsPacket(read[0]), 0x82));
  EXPECT_EQ(AsPacket(read[0]).length(), kParamsSize);
  EXPECT_EQ(DecodeModuleParams(AsPacket(read[0])), m.config());

  const auto reset = m.Answer(Request(CMD_RESET));
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_TRUE(IsReply(AsPacket(reset[0]), 0x83));
  EXPECT_EQ(AsPacket(reset[0]).mac(), kMac2);
}

// A write is answered with its own parameter bytes, and the new block replaces the module's
// configuration. Later reads and searches report it, including a mode byte kept exactly as it
// came.
TEST(VirtualModule, WriteEchoesTheBlockAndKeepsIt) {
  VirtualModule m(2);
  ModuleParams changed = m.config();
  changed.name = "NEW NAME";
  changed.mode = -1;  // sent as 0xFF and kept as it came
  changed.targetPort = 4321;
  const ModulePacket request = Request(CMD_SET_CONFIG, kMac2, &changed);
  const auto echo = m.Answer(request);
  ASSERT_EQ(echo.size(), 1u);
  const ModulePacket e = AsPacket(echo[0]);
  EXPECT_TRUE(IsReply(e, 0x81));
  // Compares the 42 parameter bytes, from offset 24 through 65, of the request and the echo.
  EXPECT_TRUE(
      std::equal(request.bytes.begin() + 24, request.bytes.begin() + 66, e.bytes.begin() + 24));
  const ModulePacket read = AsPacket(m.Answer(Request(CMD_GET_CONFIG))[0]);
  EXPECT_EQ(read.bytes[offset::kWorkMode], 0xFF);
  EXPECT_EQ(DecodeModuleParams(read).name, "NEW NAME");
  EXPECT_EQ(DecodeModuleParams(read).targetPort, 4321u);
  EXPECT_EQ(DecodeSearchAnswer(AsPacket(m.Answer(Request(CMD_SEARCH, {}))[0])).name, "NEW NAME");
}

// Each packet here must get no datagram at all: a wrong MAC, a reset not naming this module, a
// broken first byte, a packet already carrying a reply code, and an unknown command.
TEST(VirtualModule, IgnoresWhatIsNotItsRequest) {
  VirtualModule m(2);
  ModulePacket noMagic = Request(CMD_SEARCH, {});
  noMagic.bytes[0] = 'X';
  ModulePacket reply = Request(CMD_GET_CONFIG);
  reply.bytes[offset::kCommand] = 0x82;
  const ModulePacket cases[] = {
      Request(CMD_GET_CONFIG, {2, 0, 0, 0, 0, 3}),  // another module's MAC
      Request(CMD_RESET, {}),
      noMagic,
      reply,  // a module's answer heard on the same link
      Request(static_cast<Command>(5)),
  };
  for (const ModulePacket& p : cases) EXPECT_TRUE(m.Answer(p).empty()) << int(p.command());
}

// Parses one switch and applies it to fresh faults. If parsing fails, the EXPECT fails the test
// and the module is built without faults.
ModuleFaults Faults(const std::string& text) {
  std::string error;
  const auto f = ParseFaultSwitch(text, error);
  EXPECT_TRUE(f) << text << ": " << error;
  ModuleFaults faults;
  if (f) ApplyFaultSwitch(*f, faults);
  return faults;
}

// silent sends nothing, and duplicate sends the same answer twice. Bare other-code swaps the
// codes, answering a reset with 0x84 and a search with 0x82. other-code=0x99 and ip change nothing
// else, so the configuration answer keeps its length byte 42. length=40 changes only that byte.
TEST(VirtualModule, FaultsChangeTheAnswers) {
  struct Case {
    const char* fault;
    Command command;
    std::size_t count;    // datagrams sent
    std::size_t size;     // bytes of each
    std::uint8_t code;    // command byte of the answer
    std::uint8_t length;  // length byte of the answer
  } cases[] = {
      {"silent", CMD_SEARCH, 0, 0, 0, 0},
      {"silent", CMD_RESET, 0, 0, 0, 0},
      {"duplicate", CMD_SEARCH, 2, kPacketSize, 0x84, 0},
      {"oversized", CMD_RESET, 1, kOversizedBytes, 0x83, 0},
      {"length=40", CMD_GET_CONFIG, 1, kPacketSize, 0x82, 40},
      {"other-code", CMD_RESET, 1, kPacketSize, 0x84, 0},
      {"other-code", CMD_SEARCH, 1, kPacketSize, 0x82, 0},
      {"other-code=0x99", CMD_GET_CONFIG, 1, kPacketSize, 0x99, 42},
      {"ip=10.0.0.7", CMD_GET_CONFIG, 1, kPacketSize, 0x82, 42},
  };
  for (const Case& c : cases) {
    VirtualModule m(2, Faults(c.fault));
    // Searches are sent without module 2's MAC; every other command names it.
    const auto out = m.Answer(Request(c.command, c.command == CMD_SEARCH ? MacAddress{} : kMac2));
    // ASSERT, so a wrong count stops the row before the per-datagram checks index into it.
    ASSERT_EQ(out.size(), c.count) << c.fault;
    for (const Datagram& d : out) {
      EXPECT_EQ(d.size(), c.size) << c.fault;
      EXPECT_EQ(d[offset::kCommand], c.code) << c.fault;
      EXPECT_EQ(d[offset::kLength], c.length) << c.fault;
    }
  }
}

TEST(VirtualModule, AnIpFaultIsTheAddressItAnswersWith) {
  VirtualModule m(2, Faults("ip=10.0.0.7"));
  EXPECT_EQ(FormatIpv4(m.config().ip), "10.0.0.7");
  EXPECT_EQ(DecodeSearchAnswer(AsPacket(m.Answer(Request(CMD_SEARCH, {})).at(0))).ip, "10.0.0.7");
  EXPECT_EQ(DecodeModuleParams(AsPacket(m.Answer(Request(CMD_GET_CONFIG)).at(0))).ip, 0x0A000007u);
}

// The module is sent its own configuration, so nothing would differ without the fault. bad-echo
// must alter exactly one of the 42 echoed bytes.
TEST(VirtualModule, BadEchoDiffersInOneByte) {
  VirtualModule m(1, Faults("bad-echo"));
  const ModuleParams p = m.config();
  const ModulePacket request = Request(CMD_SET_CONFIG, m.mac(), &p);
  const ModulePacket echo = AsPacket(m.Answer(request).at(0));
  int differing = 0;
  for (std::size_t i = 24; i < 66; ++i) differing += request.bytes[i] != echo.bytes[i];
  EXPECT_EQ(differing, 1);
}

// module 0 means no single module is chosen, every 0 means no every= was given, and value stays
// empty when the switch has no =value. An ip value is the address as a number, and hex such as
// 0x84 is taken for codes.
TEST(FaultSwitch, ParsesModuleKindAndValue) {
  const struct {
    const char* text;
    std::uint32_t module;
    std::uint32_t every;
    const char* kind;
    std::optional<std::uint32_t> value;
  } good[] = {
      {"silent", 0, 0, "silent", std::nullopt},
      {"2:duplicate", 2, 0, "duplicate", std::nullopt},
      {"length=40", 0, 0, "length", 40},
      {"3:other-code=0x84", 3, 0, "other-code", 0x84},
      {"other-code", 0, 0, "other-code", std::nullopt},
      {"1:delay=250", 1, 0, "delay", 250},
      {"65535:silent", 65535, 0, "silent", std::nullopt},
      {"every=100:silent", 0, 100, "silent", std::nullopt},
      {"every=1:bad-echo", 0, 1, "bad-echo", std::nullopt},
      {"5:ip=10.0.0.7", 5, 0, "ip", 0x0A000007},
      {"ip=255.255.255.255", 0, 0, "ip", 0xFFFFFFFF},
      {"every=7:ip=0.0.0.0", 0, 7, "ip", 0},
  };
  for (const auto& c : good) {
    std::string error;
    const auto f = ParseFaultSwitch(c.text, error);
    ASSERT_TRUE(f) << c.text << ": " << error;
    EXPECT_EQ(f->module, c.module) << c.text;
    EXPECT_EQ(f->every, c.every) << c.text;
    EXPECT_EQ(f->kind, c.kind) << c.text;
    EXPECT_EQ(f->value, c.value) << c.text;
  }
}

// Every entry must be refused with a non-empty message. The list covers an unknown kind, module 0,
// a value where none is taken (silent=1), a missing one (length), byte values outside 0 to 255,
// trailing text, module and every= numbers outside 1 to 65535, and malformed addresses including a
// trailing space and the hex form.
TEST(FaultSwitch, RefusesBadSwitchesWithAReason) {
  const char* bad[] = {"", "loud", "0:silent", "x:silent", "silent=1", "length", "length=256",
                       "length=-1", "delay=abc", "other-code=", ":silent", "2:length=4x",
                       // Module numbers that once wrapped round to a module that does not exist.
                       "4294967295:silent", "4294967296:silent", "65536:silent", "every=0:silent",
                       "every=:silent", "every=-5:silent", "every=65536:silent", "every:silent",
                       "ip", "ip=", "ip=1.2.3", "ip=1.2.3.4.5", "ip=256.1.1.1", "ip=1.2.3.4 ",
                       "ip=1..2.3", "ip=0x0A000001", "ip=1.2.3.1000"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseFaultSwitch(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace nw::sim
