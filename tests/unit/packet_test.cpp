/*
 * Checks the module datagram codec against a hand-built golden read reply whose bytes fix the
 * layout: magic text with its NUL in bytes 0-13, command at 16, MAC at 17-22, length at 23 and the
 * 42-byte parameter block from 24. GoldenParams describes the same module, so decoding the golden
 * reply must give it, and encoding it must give the golden bytes back. The byte-for-byte
 * comparisons with built requests rely on a default ModulePacket holding all zeros.
 */
#include "protocol/packet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nw {
namespace {

// A read-configuration reply as a module sends it, byte by byte.
ModulePacket GoldenReadReply() {
  ModulePacket p;
  // Fourteen bytes: the thirteen characters and their terminating NUL, which is the byte the magic
  // check requires at 13.
  std::memcpy(p.bytes.data(), "ORVNET_MODULE", 14);
  // 0x82 is CMD_GET_CONFIG with REPLY_BIT, as the IsReply checks at the first test and in the
  // short-datagram test confirm.
  p.bytes[16] = 0x82;
  const std::uint8_t mac[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  std::memcpy(&p.bytes[17], mac, 6);
  p.bytes[23] = 42;
  std::memcpy(&p.bytes[24], "NET MODULE", 10);
  // The work-mode byte sits right after the 21-byte name field (24 + 21 = 45); the name's unused
  // bytes 34-44 stay zero.
  p.bytes[45] = 1;
  // IP, mask, gateway and target IP go first octet first; each port is two bytes low byte first,
  // so 0x64,0x04 is 0x0464 = 1124 and 0x60,0xEA is 0xEA60 = 60000.
  const std::uint8_t body[] = {192, 168, 1,    1,    255, 255, 255, 0, 192,  168,
                               1,   2,   0x64, 0x04, 192, 168, 1,   3, 0x60, 0xEA};
  std::memcpy(&p.bytes[46], body, sizeof body);
  return p;
}

ModuleParams GoldenParams() {
  return {.name = "NET MODULE",
          .mode = 1,
          .ip = 0xC0A80101,
          .mask = 0xFFFFFF00,
          .gateway = 0xC0A80102,
          .port = 1124,
          .targetIp = 0xC0A80103,
          .targetPort = 60000};
}

TEST(PacketTest, DecodesEveryFieldOfAReadReply) {
  const ModulePacket p = GoldenReadReply();
  EXPECT_TRUE(IsReply(p, CMD_GET_CONFIG | REPLY_BIT));
  EXPECT_EQ(FormatMacText(p.mac()), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(p.length(), 42);
  EXPECT_EQ(DecodeModuleParams(p), GoldenParams());
}

TEST(PacketTest, WriteRequestHasTheGoldenLayout) {
  const ModuleParams params = GoldenParams();
  const ModulePacket request = BuildRequest(CMD_SET_CONFIG, GoldenReadReply().mac(), &params);
  // Only the command byte may differ: a write request built from GoldenParams must carry the same
  // magic, MAC, length 42 and block as the module's own read reply.
  ModulePacket expected = GoldenReadReply();
  expected.bytes[16] = CMD_SET_CONFIG;
  EXPECT_EQ(request, expected);
}

TEST(PacketTest, RequestsCarryOnlyWhatTheirCommandNeeds) {
  const MacAddress mac = {1, 2, 3, 4, 5, 6};
  const ModuleParams params = GoldenParams();
  // Get, reset and search requests carry no length and no block even when params are passed, and
  // search leaves the MAC zeroed.
  for (Command command : {CMD_GET_CONFIG, CMD_RESET, CMD_SEARCH}) {
    SCOPED_TRACE(int{command});
    const ModulePacket p = BuildRequest(command, mac, &params);
    EXPECT_TRUE(HasMagic(p));
    EXPECT_EQ(p.command(), command);
    EXPECT_EQ(p.mac(), command == CMD_SEARCH ? MacAddress{} : mac);
    for (std::size_t i = 23; i < kPacketSize; ++i) ASSERT_EQ(p.bytes[i], 0) << "byte " << i;
    // Bytes 13-15 are the magic's NUL and the two bytes before the command, which requests leave
    // zero.
    for (std::size_t i = 13; i < 16; ++i) ASSERT_EQ(p.bytes[i], 0) << "byte " << i;
  }
}

TEST(PacketTest, PortsAreLittleEndianAddressesFirstOctetFirst) {
  ModuleParams params = GoldenParams();
  params.port = 0x10000 + 1124;  // only the low 16 bits travel
  ModulePacket p;
  EncodeModuleParams(params, p);
  // 1124 is 0x0464 and 60000 is 0xEA60, each written low byte first at 58-59 and 64-65.
  EXPECT_EQ(p.bytes[58], 0x64);
  EXPECT_EQ(p.bytes[59], 0x04);
  EXPECT_EQ(p.bytes[64], 0x60);
  EXPECT_EQ(p.bytes[65], 0xEA);
  EXPECT_EQ(p.bytes[46], 192);
  EXPECT_EQ(p.bytes[49], 1);
}

TEST(PacketTest, WorkModeBytes) {
  struct Case {
    int formMode;
    std::uint8_t sent;
  } cases[] = {{0, 0}, {3, 3}, {-1, 0xFF}, {7, 0xFF}};
  for (const Case& c : cases) {
    ModuleParams params = GoldenParams();
    params.mode = c.formMode;
    ModulePacket p;
    EncodeModuleParams(params, p);
    EXPECT_EQ(p.bytes[45], c.sent) << c.formMode;
  }
  struct Decoded {
    std::uint8_t byte;
    int mode;
  } decoded[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {0xFF, 3}};
  for (const Decoded& d : decoded) {
    ModulePacket p = GoldenReadReply();
    p.bytes[45] = d.byte;
    EXPECT_EQ(DecodeModuleParams(p).mode, d.mode) << int{d.byte};
  }
}

// The one work-mode rule: a module's byte as the form shows it, a form index as it is sent.
TEST(PacketTest, WorkModeRule) {
  const struct {
    std::uint8_t byte;
    int shown;
  } fromByte[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {7, 3}, {0x80, 3}, {0xFF, 3}};
  for (const auto& c : fromByte) EXPECT_EQ(WorkModeFromByte(c.byte), c.shown) << int{c.byte};
  const struct {
    int index;
    std::uint8_t sent;
    bool isIndex;
  } toByte[] = {{0, 0, true},      {1, 1, true},     {2, 2, true},       {3, 3, true},
                {-1, 0xFF, false}, {4, 0xFF, false}, {255, 0xFF, false}, {-256, 0xFF, false}};
  for (const auto& c : toByte) {
    EXPECT_EQ(WorkModeToByte(c.index), c.sent) << c.index;
    EXPECT_EQ(IsWorkModeIndex(c.index), c.isIndex) << c.index;
  }
}

// The block as it travels: byte for byte the golden reply's bytes 24-65.
TEST(PacketTest, ParamsBlockGoldenBytes) {
  const ParamsBlock block = EncodeParamsBlock(GoldenParams());
  const ModulePacket golden = GoldenReadReply();
  for (std::size_t i = 0; i < kParamsSize; ++i) {
    EXPECT_EQ(block[i], golden.bytes[offset::kBody + i]) << "byte " << i;
  }
  EXPECT_EQ(ParamsBlockOf(golden), block);
  ModulePacket beyond = golden;  // a byte past the block is not part of it
  beyond.bytes[offset::kBody + kParamsSize] = 0x99;
  EXPECT_EQ(ParamsBlockOf(beyond), block);
}

// A write request carries the given block exactly, whatever its bytes, with length 42.
TEST(PacketTest, WriteRequestCarriesTheBlockItIsGiven) {
  const MacAddress mac = GoldenReadReply().mac();
  ModulePacket expected = GoldenReadReply();
  expected.bytes[offset::kCommand] = CMD_SET_CONFIG;
  EXPECT_EQ(BuildWriteRequest(mac, EncodeParamsBlock(GoldenParams())), expected);

  ParamsBlock odd;
  // Bytes 0xFF, 0xFE and so on that no encoder produces; the request must carry them unaltered
  // rather than decode and re-encode them.
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(0xFF - i);
  const ModulePacket request = BuildWriteRequest(mac, odd);
  EXPECT_TRUE(HasMagic(request));
  EXPECT_EQ(request.command(), CMD_SET_CONFIG);
  EXPECT_EQ(request.mac(), mac);
  EXPECT_EQ(request.length(), kParamsSize);
  EXPECT_EQ(ParamsBlockOf(request), odd);
  for (std::size_t i = offset::kBody + kParamsSize; i < kPacketSize; ++i) {
    ASSERT_EQ(request.bytes[i], 0) << "byte " << i;
  }
}

TEST(PacketTest, FullNameHasNoNulAndReadsBackWhole) {
  ModuleParams params = GoldenParams();
  params.name = "ABCDEFGHIJKLMNOPQRSTU";  // 21 bytes
  ModulePacket p;
  EncodeModuleParams(params, p);
  // A 21-byte name fills the whole field, leaving no NUL before the mode byte, so decoding must
  // stop at the field's end whatever byte follows.
  EXPECT_EQ(std::memchr(&p.bytes[24], 0, 21), nullptr);
  for (std::uint8_t mode : {0, 2, 0xFF}) {
    p.bytes[45] = mode;
    EXPECT_EQ(DecodeModuleParams(p).name, params.name);
  }
  params.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // longer: cut at the field
  EncodeModuleParams(params, p);
  EXPECT_EQ(DecodeModuleParams(p).name, "ABCDEFGHIJKLMNOPQRSTU");
}

TEST(PacketTest, MagicRecognition) {
  ModulePacket p = GoldenReadReply();
  p.bytes[14] = 0x55;  // junk after the NUL inside the magic field is not examined
  p.bytes[15] = 0xAA;
  EXPECT_TRUE(HasMagic(p));
  // Byte 13 must be the NUL; a character there makes the text one longer than the magic.
  p.bytes[13] = 'X';  // one more character before the NUL
  EXPECT_FALSE(HasMagic(p));
  ModulePacket shorter = GoldenReadReply();
  shorter.bytes[12] = 0;
  EXPECT_FALSE(HasMagic(shorter));
  EXPECT_FALSE(IsReply(GoldenReadReply(), 0x81));
  ModulePacket unterminated;
  // With no NUL in any byte the magic check fails.
  unterminated.bytes.fill('O');
  EXPECT_FALSE(HasMagic(unterminated));
}

TEST(PacketTest, ShortDatagramReadsZeroPadded) {
  const ModulePacket full = GoldenReadReply();
  // FromDatagram copies the 50 given bytes, up to the last IP octet at 49, and zero-fills the
  // rest, so targetPort at 64-65 reads 0.
  const ModulePacket cut = ModulePacket::FromDatagram(full.bytes.data(), 50);
  EXPECT_TRUE(IsReply(cut, 0x82));
  EXPECT_EQ(cut.bytes[49], full.bytes[49]);
  for (std::size_t i = 50; i < kPacketSize; ++i) ASSERT_EQ(cut.bytes[i], 0);
  EXPECT_EQ(DecodeModuleParams(cut).targetPort, 0u);
  EXPECT_TRUE(ModulePacket::FromDatagram(nullptr, 0).IsZero());
}

TEST(PacketTest, SearchAnswerTexts) {
  struct Case {
    std::string body;  // bytes from offset 24
    std::string ip, name;
  } cases[] = {
      {std::string("10.0.0.7\0Pump 3\0", 16), "10.0.0.7", "Pump 3"},
      {std::string("\0Nameless ip\0", 13), "", "Nameless ip"},
      {std::string(), "", ""},
  };
  for (const Case& c : cases) {
    ModulePacket p;
    std::memcpy(&p.bytes[24], c.body.data(), c.body.size());
    const SearchAnswer a = DecodeSearchAnswer(p);
    EXPECT_EQ(a.ip, c.ip);
    EXPECT_EQ(a.name, c.name);
  }
  // Texts that run to the end of the datagram stop at byte 279.
  ModulePacket full;
  full.bytes.fill('7');
  // With no NUL the IP text takes all 280 - 24 = 256 bytes and nothing is left for the name.
  EXPECT_EQ(DecodeSearchAnswer(full).ip.size(), kPacketSize - 24);
  EXPECT_EQ(DecodeSearchAnswer(full).name, "");
  // A NUL at 270 ends the IP text at 246 characters; the name is bytes 271-279, nine '7's.
  full.bytes[270] = 0;
  EXPECT_EQ(DecodeSearchAnswer(full).name, "777777777");
}

TEST(PacketTest, MacText) {
  const MacAddress expected = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  struct Case {
    std::string text;
    MacAddress mac;
  } cases[] = {
      {"0A:1B:2C:3D:4E:5F", expected},
      {"0a:1b:2c:3d:4e:5f", expected},
      {"0a-1b-2c-3d-4e-5f", expected},  // separators are not examined
      {"", {}},
      {"0G:1B:2C:3D:4E:5F", {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}},
      {"0A:1B", {0x0A, 0x1B, 0, 0, 0, 0}},
      {"0A:1B:2C:3D:4E:5F:99:88:77", expected},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMacText(c.text), c.mac) << c.text;
  EXPECT_EQ(FormatMacText({0, 0xFF, 0x10, 1, 2, 0xAB}), "00:FF:10:01:02:AB");
  EXPECT_EQ(HexDigitValue('\0'), 0);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), 0);
}

}  // namespace
}  // namespace nw
