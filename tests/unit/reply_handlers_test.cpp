// The reply handlers as functions of (request, reply): what they decide and what the window
// shows once their updates are applied.
#include <gtest/gtest.h>

#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "support/fake_window.h"

namespace nw {
namespace {

using test::FakeWindow;

const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const ModuleParams kParams{"Pump", 1, 0xC0A80107, 0xFFFFFF00, 0xC0A80101, 1124, 0xC0A80102, 2000};

ModulePacket ReplyTo(const ModulePacket& request) {
  ModulePacket reply = request;
  reply.bytes[offset::kCommand] = request.command() | REPLY_BIT;
  return reply;
}

struct Outcome {
  int result;
  std::string status;  // the Status line once the updates are applied; "" when nothing reported
};

Outcome Handle(ReplyHandler handler, const ModulePacket& request, const ModulePacket& reply,
               FakeWindow& window) {
  WindowUpdates ui;
  const int result = handler(request, reply, ui);
  ui.ApplyTo(window);
  return {result, window.status()};
}

TEST(ReplyHandlersTest, ReadReply) {
  const ModulePacket request = BuildRequest(CMD_GET_CONFIG, kMac);
  ModulePacket good = ReplyTo(request);
  good.bytes[offset::kLength] = kParamsSize;
  EncodeModuleParams(kParams, good);

  struct Case {
    const char* what;
    ModulePacket reply;
    int result;
    std::string status;
    bool formFilled;
  };
  ModulePacket wrongCode = good, wrongMac = good, length40 = good;
  wrongCode.bytes[offset::kCommand] = CMD_SET_CONFIG | REPLY_BIT;
  wrongMac.bytes[offset::kMac + 5] ^= 1;
  length40.bytes[offset::kLength] = 40;
  const Case cases[] = {
      {"matching", good, REPLY_DONE, "Operation status:Successfully obtained configuration", true},
      {"wrong code", wrongCode, REPLY_IGNORED, "", false},
      {"wrong mac", wrongMac, REPLY_IGNORED, "", false},
      {"length 40", length40, REPLY_ABORT, "Operation status:Failed to obtain configuration",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWindow window;
    window.rows = {{"old", "1.2.3.4", FormatMacText(kMac)}};
    const Outcome o = Handle(OnReadReply, request, c.reply, window);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(window.formWrites, c.formFilled ? 1 : 0);
    if (c.formFilled) {
      EXPECT_EQ(window.form, kParams);
    }
  }
}

TEST(ReplyHandlersTest, WriteReplyComparesEveryEchoedByte) {
  const ModulePacket request = BuildRequest(CMD_SET_CONFIG, kMac, &kParams);
  const ModulePacket echo = ReplyTo(request);
  {
    FakeWindow window;
    const Outcome o = Handle(OnWriteReply, request, echo, window);
    EXPECT_EQ(o.result, REPLY_DONE);
    EXPECT_EQ(o.status, "Operation status:Configuration successful");
  }
  for (std::size_t i = offset::kBody; i < offset::kBody + kParamsSize; ++i) {
    ModulePacket altered = echo;
    altered.bytes[i] ^= 0x40;
    FakeWindow window;
    const Outcome o = Handle(OnWriteReply, request, altered, window);
    EXPECT_EQ(o.result, REPLY_ABORT) << "byte " << i;
    EXPECT_EQ(o.status, "Operation status:Configuration failed") << "byte " << i;
    EXPECT_EQ(window.formWrites, 0);
  }
  ModulePacket beyond = echo;  // bytes past the 42-byte block are not compared
  beyond.bytes[offset::kBody + kParamsSize] = 0x99;
  FakeWindow window;
  EXPECT_EQ(Handle(OnWriteReply, request, beyond, window).result, REPLY_DONE);
  ModulePacket otherMac = echo;
  otherMac.bytes[offset::kMac] ^= 1;
  EXPECT_EQ(Handle(OnWriteReply, request, otherMac, window).result, REPLY_IGNORED);
  ModulePacket readCode = echo;
  readCode.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  EXPECT_EQ(Handle(OnWriteReply, request, readCode, window).result, REPLY_IGNORED);
}

TEST(ReplyHandlersTest, ResetReplyAbortsOnAnythingButItsAnswer) {
  const ModulePacket request = BuildRequest(CMD_RESET, kMac);
  ModulePacket search = ReplyTo(request), otherMac = ReplyTo(request);
  search.bytes[offset::kCommand] = CMD_SEARCH | REPLY_BIT;
  otherMac.bytes[offset::kMac + 2] ^= 1;
  struct Case {
    const char* what;
    ModulePacket reply;
    int result;
  } cases[] = {{"answer", ReplyTo(request), REPLY_DONE},
               {"search code", search, REPLY_ABORT},
               {"other module", otherMac, REPLY_ABORT},
               {"the request itself", request, REPLY_ABORT}};
  for (const Case& c : cases) {
    FakeWindow window;
    const Outcome o = Handle(OnResetReply, request, c.reply, window);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_EQ(o.status, "") << c.what << ": the worker reports a reset, not the handler";
  }
}

TEST(ReplyHandlersTest, SearchReplyAddsARowPerAnswer) {
  const ModulePacket request = BuildRequest(CMD_SEARCH);
  ModulePacket answer = ReplyTo(request);
  answer.bytes[offset::kMac] = 0xAB;
  const std::string body("192.168.1.50\0Line 4\0", 20);
  std::copy(body.begin(), body.end(), answer.bytes.begin() + offset::kBody);
  FakeWindow window;
  EXPECT_EQ(Handle(OnSearchReply, request, answer, window).result, REPLY_DONE);
  ModulePacket read = answer;
  read.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  EXPECT_EQ(Handle(OnSearchReply, request, read, window).result, REPLY_IGNORED);
  ASSERT_EQ(window.rows.size(), 1u);
  EXPECT_EQ(window.rows[0], (ModuleRow{"Line 4", "192.168.1.50", "AB:00:00:00:00:00"}));
}

TEST(ReplyHandlersTest, RefreshChangesTheFirstRowCarryingTheMac) {
  FakeWindow window;
  window.rows = {{"a", "1.1.1.1", "00:00:00:00:00:01"},
                 {"b", "2.2.2.2", "0a:1b:2c:3d:4e:5f"},
                 {"c", "3.3.3.3", FormatMacText(kMac)}};
  window.selectedRow = 2;
  ModulePacket reply = ReplyTo(BuildRequest(CMD_GET_CONFIG, kMac));
  EncodeModuleParams(kParams, reply);
  RefreshModuleRow(window, reply);
  EXPECT_EQ(window.rows[0].name, "a");
  EXPECT_EQ(window.rows[1], (ModuleRow{"Pump", "192.168.1.7", "0a:1b:2c:3d:4e:5f"}));
  EXPECT_EQ(window.rows[2].name, "c");

  reply.bytes[offset::kMac] = 0x77;  // no row carries it: nothing changes
  const auto before = window.rows;
  RefreshModuleRow(window, reply);
  EXPECT_EQ(window.rows, before);
}

}  // namespace
}  // namespace nw
