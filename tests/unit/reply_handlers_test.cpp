// The reply handlers as functions of (request, reply): what they return and what they find.
#include <gtest/gtest.h>

#include "operations/addressed_commands.h"
#include "operations/search.h"

namespace nw {
namespace {

const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const ModuleParams kParams{.name = "Pump",
                           .mode = 1,
                           .ip = 0xC0A80107,
                           .mask = 0xFFFFFF00,
                           .gateway = 0xC0A80101,
                           .port = 1124,
                           .targetIp = 0xC0A80102,
                           .targetPort = 2000};

// Builds a module's answer as the request echoed with REPLY_BIT set on its command byte.
ModulePacket ReplyTo(const ModulePacket& request) {
  ModulePacket reply = request;
  reply.bytes[offset::kCommand] = request.command() | REPLY_BIT;
  return reply;
}

// A datagram of `size` bytes as received: the packet holds only those bytes.
ReceivedDatagram Received(const ModulePacket& packet, std::size_t size = kPacketSize) {
  ReceivedDatagram d;
  d.packet = ModulePacket::FromDatagram(packet.bytes.data(), size);
  d.size = size;
  return d;
}

TEST(ReplyHandlersTest, ReadReply) {
  const ModulePacket request = BuildRequest(CMD_GET_CONFIG, kMac);
  ModulePacket good = ReplyTo(request);
  // A read answer must give kParamsSize, 42, in its length byte.
  good.bytes[offset::kLength] = kParamsSize;
  EncodeModuleParams(kParams, good);
  good.bytes[offset::kBody + kParamsSize] = 0x77;  // past the block: not part of it

  ModulePacket wrongCode = good, wrongMac = good, length40 = good, length0 = good;
  wrongCode.bytes[offset::kCommand] = CMD_SET_CONFIG | REPLY_BIT;
  // XOR with 1 flips the MAC's last byte, making it another module's.
  wrongMac.bytes[offset::kMac + 5] ^= 1;
  length40.bytes[offset::kLength] = 40;
  length0.bytes[offset::kLength] = 0;
  const struct {
    const char* what;
    ReceivedDatagram reply;
    // REPLY_IGNORED for an answer to some other request; REPLY_ABORT with failed set when the
    // right module answers with a length byte other than 42 or in fewer than 24 + 42 = 66 bytes,
    // and exactly 66 bytes is enough.
    int result;
    bool config;
    bool failed;
  } cases[] = {
      {"matching", Received(good), REPLY_DONE, true, false},
      {"matching, the block and not a byte more", Received(good, offset::kBody + kParamsSize),
       REPLY_DONE, true, false},
      {"wrong code", Received(wrongCode), REPLY_IGNORED, false, false},
      {"wrong mac", Received(wrongMac), REPLY_IGNORED, false, false},
      {"length 40", Received(length40), REPLY_ABORT, false, true},
      {"length 0", Received(length0), REPLY_ABORT, false, true},
      {"length 42 but only the header", Received(good, offset::kBody), REPLY_ABORT, false, true},
      {"length 42 but one byte short", Received(good, offset::kBody + kParamsSize - 1), REPLY_ABORT,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadAnswer answer;
    EXPECT_EQ(OnReadReply(request, c.reply, answer), c.result);
    EXPECT_EQ(answer.failed, c.failed);
    ASSERT_EQ(answer.config.has_value(), c.config);
    if (c.config) {
      EXPECT_EQ(answer.config->params, kParams);
      // The block must equal the reply's bytes 24-65 as ParamsBlockOf takes them.
      EXPECT_EQ(answer.config->block, ParamsBlockOf(good));
    }
  }
}

// A module answering 0x82 for the right MAC with length 42, but in a datagram of 24 bytes.
TEST(ReplyHandlersTest, AShortReadAnswerFails) {
  // The header alone carries the right code, MAC and length, yet 24 bytes hold no block, so the
  // read fails.
  const ModulePacket request = BuildRequest(CMD_GET_CONFIG, kMac);
  ModulePacket header = ReplyTo(request);
  header.bytes[offset::kLength] = kParamsSize;
  ReadAnswer answer;
  EXPECT_EQ(OnReadReply(request, Received(header, 24), answer), REPLY_ABORT);
  EXPECT_TRUE(answer.failed);
  EXPECT_FALSE(answer.config.has_value());
}

// The block's bytes are kept exactly, even those the decoded form cannot hold.
TEST(ReplyHandlersTest, ReadReplyKeepsTheBlocksVeryBytes) {
  const ModulePacket request = BuildRequest(CMD_GET_CONFIG, kMac);
  ModulePacket reply = ReplyTo(request);
  reply.bytes[offset::kLength] = kParamsSize;
  for (std::size_t i = 0; i < kParamsSize; ++i) {
    // 0xC0 + i gives 42 distinct bytes, so any byte moved, dropped or re-encoded would show.
    reply.bytes[offset::kBody + i] = static_cast<std::uint8_t>(0xC0 + i);
  }
  ReadAnswer answer;
  ASSERT_EQ(OnReadReply(request, Received(reply), answer), REPLY_DONE);
  ASSERT_TRUE(answer.config.has_value());
  for (std::size_t i = 0; i < kParamsSize; ++i) {
    EXPECT_EQ(answer.config->block[i], 0xC0 + i) << i;
  }
  EXPECT_EQ(answer.config->params.mode, 3) << "mode byte 0xD5 shows as UDP_Client";
}

TEST(ReplyHandlersTest, WriteReplyComparesEveryEchoedByte) {
  // Passing kParams makes BuildRequest a full write request; the module is expected to echo it
  // with the reply bit.
  const ModulePacket request = BuildRequest(CMD_SET_CONFIG, kMac, &kParams);
  const ModulePacket echo = ReplyTo(request);
  {
    bool echoed = false;
    EXPECT_EQ(OnWriteReply(request, echo, echoed), REPLY_DONE);
    EXPECT_TRUE(echoed);
  }
  for (std::size_t i = offset::kBody; i < offset::kBody + kParamsSize; ++i) {
    ModulePacket altered = echo;
    // Flipping bit 0x40 of any one of the 42 block bytes turns the echo into a mismatch that
    // aborts.
    altered.bytes[i] ^= 0x40;
    // echoed starts true so the handler is seen to clear it.
    bool echoed = true;
    EXPECT_EQ(OnWriteReply(request, altered, echoed), REPLY_ABORT) << "byte " << i;
    EXPECT_FALSE(echoed) << "byte " << i;
  }
  ModulePacket beyond = echo;  // bytes past the 42-byte block are not compared
  beyond.bytes[offset::kBody + kParamsSize] = 0x99;
  ModulePacket otherMac = echo;
  otherMac.bytes[offset::kMac] ^= 1;
  ModulePacket readCode = echo;
  readCode.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  const struct {
    const char* what;
    ModulePacket reply;
    int result;
  } others[] = {{"beyond the block", beyond, REPLY_DONE},
                {"other module", otherMac, REPLY_IGNORED},
                {"read code", readCode, REPLY_IGNORED},
                {"the request itself", request, REPLY_IGNORED}};
  for (const auto& c : others) {
    bool echoed = false;
    EXPECT_EQ(OnWriteReply(request, c.reply, echoed), c.result) << c.what;
    // echoed is true exactly when the result is REPLY_DONE.
    EXPECT_EQ(echoed, c.result == REPLY_DONE) << c.what;
  }
}

TEST(ReplyHandlersTest, ResetReplyAbortsOnAnythingButItsAnswer) {
  const ModulePacket request = BuildRequest(CMD_RESET, kMac);
  ModulePacket search = ReplyTo(request), otherMac = ReplyTo(request);
  search.bytes[offset::kCommand] = CMD_SEARCH | REPLY_BIT;
  otherMac.bytes[offset::kMac + 2] ^= 1;
  const struct {
    const char* what;
    ModulePacket reply;
    // Unlike read and write, a reset aborts on any other reply, even another module's answer or
    // its own request heard back.
    int result;
  } cases[] = {{"answer", ReplyTo(request), REPLY_DONE},
               {"search code", search, REPLY_ABORT},
               {"other module", otherMac, REPLY_ABORT},
               {"the request itself", request, REPLY_ABORT}};
  for (const auto& c : cases) {
    EXPECT_EQ(OnResetReply(request, c.reply), c.result) << c.what;
  }
}

TEST(ReplyHandlersTest, SearchReplyFindsAModulePerAnswer) {
  const ModulePacket request = BuildRequest(CMD_SEARCH);
  ModulePacket answer = ReplyTo(request);
  // The MAC is taken from the answer, here AB:00:00:00:00:01.
  answer.bytes[offset::kMac] = 0xAB;
  answer.bytes[offset::kMac + 5] = 0x01;
  // The body is the IP text, its NUL, then the name text with a non-ASCII byte 0xB1 and its NUL:
  // 21 bytes in all.
  const std::string body("192.168.1.50\0Line 4\xB1\0", 21);
  std::copy(body.begin(), body.end(), answer.bytes.begin() + offset::kBody);
  // found already holds one module; the answer is appended after it.
  std::vector<FoundModule> found = {{{9}, "kept", "kept"}};
  EXPECT_EQ(OnSearchReply(request, answer, found), REPLY_DONE);
  ModulePacket read = answer;
  read.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  // A reply carrying the read code is not a search answer and adds nothing.
  EXPECT_EQ(OnSearchReply(request, read, found), REPLY_IGNORED);
  ModulePacket request2 = answer;  // a search request heard back is no answer
  request2.bytes[offset::kCommand] = CMD_SEARCH;
  EXPECT_EQ(OnSearchReply(request, request2, found), REPLY_IGNORED);
  // Two entries: the one found before plus the single answer.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].ip, "kept") << "what was found before stays";
  // The texts stay the module's bytes; they are decoded where they are shown.
  EXPECT_EQ(found[1], (FoundModule{{0xAB, 0, 0, 0, 0, 0x01}, "192.168.1.50", "Line 4\xB1"}));
}

}  // namespace
}  // namespace nw
