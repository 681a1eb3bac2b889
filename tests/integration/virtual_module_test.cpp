// The simulated module's answers and its fault switches, as tables.
#include <gtest/gtest.h>

#include "fault_switches.h"
#include "virtual_module.h"

namespace nw::sim {
namespace {

const MacAddress kMac2 = {0x02, 0, 0, 0, 0, 0x02};

ModulePacket Request(Command command, const MacAddress& mac = kMac2,
                     const ModuleParams* params = nullptr) {
  return BuildRequest(command, mac, params);
}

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
      {300, {2, 0, 0, 0, 1, 0x2C}, "SIM MODULE 300", "192.168.2.144"},
  };
  for (const auto& c : cases) {
    VirtualModule m(c.number);
    EXPECT_EQ(m.mac(), c.mac) << c.number;
    EXPECT_EQ(m.config().name, c.name);
    EXPECT_EQ(FormatIpv4(m.config().moduleIp), c.ip);
  }
}

TEST(VirtualModule, AnswersEachRequestByTheTable) {
  VirtualModule m(2);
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

TEST(VirtualModule, WriteEchoesTheBlockAndKeepsIt) {
  VirtualModule m(2);
  ModuleParams changed = m.config();
  changed.name = "NEW NAME";
  changed.workMode = -1;  // sent as 0xFF and kept as it came
  changed.targetPort = 4321;
  const ModulePacket request = Request(CMD_SET_CONFIG, kMac2, &changed);
  const auto echo = m.Answer(request);
  ASSERT_EQ(echo.size(), 1u);
  const ModulePacket e = AsPacket(echo[0]);
  EXPECT_TRUE(IsReply(e, 0x81));
  EXPECT_TRUE(
      std::equal(request.bytes.begin() + 24, request.bytes.begin() + 66, e.bytes.begin() + 24));
  const ModulePacket read = AsPacket(m.Answer(Request(CMD_GET_CONFIG))[0]);
  EXPECT_EQ(read.bytes[offset::kWorkMode], 0xFF);
  EXPECT_EQ(DecodeModuleParams(read).name, "NEW NAME");
  EXPECT_EQ(DecodeModuleParams(read).targetPort, 4321u);
  EXPECT_EQ(DecodeSearchAnswer(AsPacket(m.Answer(Request(CMD_SEARCH, {}))[0])).name, "NEW NAME");
}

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

ModuleFaults Faults(const std::string& text) {
  std::string error;
  const auto f = ParseFaultSwitch(text, error);
  EXPECT_TRUE(f) << text << ": " << error;
  ModuleFaults faults;
  if (f) ApplyFaultSwitch(*f, faults);
  return faults;
}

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
  };
  for (const Case& c : cases) {
    VirtualModule m(2, Faults(c.fault));
    const auto out = m.Answer(Request(c.command, c.command == CMD_SEARCH ? MacAddress{} : kMac2));
    ASSERT_EQ(out.size(), c.count) << c.fault;
    for (const Datagram& d : out) {
      EXPECT_EQ(d.size(), c.size) << c.fault;
      EXPECT_EQ(d[offset::kCommand], c.code) << c.fault;
      EXPECT_EQ(d[offset::kLength], c.length) << c.fault;
    }
  }
}

TEST(VirtualModule, BadEchoDiffersInOneByte) {
  VirtualModule m(1, Faults("bad-echo"));
  const ModuleParams p = m.config();
  const ModulePacket request = Request(CMD_SET_CONFIG, m.mac(), &p);
  const ModulePacket echo = AsPacket(m.Answer(request).at(0));
  int differing = 0;
  for (std::size_t i = 24; i < 66; ++i) differing += request.bytes[i] != echo.bytes[i];
  EXPECT_EQ(differing, 1);
}

TEST(FaultSwitch, ParsesModuleKindAndValue) {
  const struct {
    const char* text;
    int module;
    const char* kind;
    std::optional<std::uint32_t> value;
  } good[] = {
      {"silent", 0, "silent", std::nullopt},
      {"2:duplicate", 2, "duplicate", std::nullopt},
      {"length=40", 0, "length", 40},
      {"3:other-code=0x84", 3, "other-code", 0x84},
      {"other-code", 0, "other-code", std::nullopt},
      {"1:delay=250", 1, "delay", 250},
  };
  for (const auto& c : good) {
    std::string error;
    const auto f = ParseFaultSwitch(c.text, error);
    ASSERT_TRUE(f) << c.text << ": " << error;
    EXPECT_EQ(f->module, c.module) << c.text;
    EXPECT_EQ(f->kind, c.kind) << c.text;
    EXPECT_EQ(f->value, c.value) << c.text;
  }
}

TEST(FaultSwitch, RefusesBadSwitchesWithAReason) {
  const char* bad[] = {"",          "loud",        "0:silent",   "x:silent",
                       "silent=1",  "length",      "length=256", "length=-1",
                       "delay=abc", "other-code=", ":silent",    "2:length=4x"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseFaultSwitch(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace nw::sim
