// The Status line: its prefix and cut, and the sentence each outcome of each operation reports.
#include "text/status_text.h"

#include <gtest/gtest.h>

#include "operations/conflicts.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

// Both languages are used because the prefix, the reports and the byte cut all depend on the
// language passed in.
constexpr Language kEn = Language::kEnglish;
constexpr Language kZh = Language::kSimplifiedChinese;

TEST(StatusTest, PrefixThenMessageCutToTheBufferOnACharacterBoundary) {
  // An empty message still gets the prefix, so the Status line never shows a bare message.
  EXPECT_EQ(ComposeStatus("", kEn), "Operation status:");
  // The message is copied literally, so percent sequences are never read as format directives.
  EXPECT_EQ(ComposeStatus("100% %s %n", kEn), "Operation status:100% %s %n") << "never a format";
  EXPECT_EQ(ComposeStatus("复位成功!", kZh), "操作状态:复位成功!");
  std::string many;
  // The message is 400 three-byte characters, 1200 bytes, far longer than the status buffer it is
  // cut to.
  for (int i = 0; i < 400; ++i) many += "接";
  const std::string cut = ComposeStatus(many, kZh);
  const std::size_t prefix = std::string("操作状态:").size();
  // The cut leaves room for the terminating zero, so at most kStatusBufferSize - 1 bytes remain.
  EXPECT_LE(cut.size(), kStatusBufferSize - 1);
  // A three-byte character that does not fit loses at most two bytes, so the length lands in the
  // last three sizes below the buffer.
  EXPECT_GT(cut.size(), kStatusBufferSize - 4);
  // The prefix's four Chinese characters take 3 bytes each and the colon takes one, 13 in all;
  // every byte after it belongs to a 接, so any remainder left by 3 means a character was cut in
  // half.
  EXPECT_EQ((cut.size() - prefix) % 3, 0u) << "a character was split";
}

TEST(StatusTest, SocketErrorsReadTheSameInBothLanguages) {
  for (const Language language : {kEn, kZh}) {
    // Socket errors take no language, so the text is the call name and the error number whatever
    // the interface language is.
    EXPECT_EQ(FormatErrorReport("bind", 98), "bind error : 98");
    // A send error wins over the silence and empty-list flags and over the language.
    EXPECT_EQ(
        EndReport(Operation::kSearch, {OutcomeCode::kSendError, 10051}, false, true, language),
        "sendto error : 10051");
  }
}

// What an exchange's end reports: the silence table (four timeouts ended it) and the answers.
TEST(StatusTest, EndReports) {
  using O = OutcomeCode;
  // An empty optional means the exchange ends without touching the Status line.
  const std::optional<std::string> none;
  // silence marks an exchange ended by four timeouts, and listEmpty marks that no module is in the
  // list when it ends.
  const struct {
    Operation operation;
    Outcome outcome;
    bool silence, listEmpty;
    std::optional<std::string> report;
  } cases[] = {
      // Silence: an empty list says nothing came back, whatever the operation.
      {Operation::kSearch, {O::kNoAnswer}, true, true, "Receive failed..."},
      {Operation::kRead, {O::kNoAnswer}, true, true, "Receive failed..."},
      {Operation::kWrite, {O::kNoAnswer}, true, true, "Receive failed..."},
      {Operation::kReset, {O::kCompleted}, true, true, "Receive failed..."},
      {Operation::kSearch, {O::kCompleted}, true, false, "Search device completed!"},
      {Operation::kReset, {O::kCompleted}, true, false, "Reset successful!"},
      {Operation::kRead, {O::kNoAnswer}, true, false, none},
      {Operation::kWrite, {O::kNoAnswer}, true, false, none},
      // Answers.
      {Operation::kRead, {O::kCompleted}, false, false, "Successfully obtained configuration"},
      {Operation::kRead, {O::kFailed}, false, false, "Failed to obtain configuration"},
      {Operation::kRead, {O::kAborted}, false, false, none},
      {Operation::kWrite, {O::kCompleted}, false, false, "Configuration successful"},
      {Operation::kWrite, {O::kFailed}, false, false, "Configuration failed"},
      {Operation::kWrite, {O::kAborted}, false, false, none},
      {Operation::kReset, {O::kCompleted}, false, false, "Reset successful!"},
      {Operation::kReset, {O::kAborted}, false, false, none},
      {Operation::kSearch, {O::kAborted}, false, false, none},
      {Operation::kSearch, {O::kAborted}, false, true, none},
      // Socket errors, also with an empty list.
      {Operation::kRead, {O::kReceiveError, 104}, false, true, "recvfrom error : 104"},
      {Operation::kReset, {O::kSendError, 101}, false, false, "sendto error : 101"},
  };
  for (const auto& c : cases) {
    // Each row is labelled with its operation number, outcome name and flags, since a failing row
    // of a table is otherwise hard to find.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.operation)) + " " +
                 std::string(OutcomeName(c.outcome.code)) + (c.silence ? " silence" : "") +
                 (c.listEmpty ? " empty list" : ""));
    // The rows show the rules: silence with an empty list always reports "Receive failed...";
    // silence with modules listed lets Search and Reset report success while Read and Write say
    // nothing; an aborted exchange never reports; a socket error reports even with an empty list.
    EXPECT_EQ(EndReport(c.operation, c.outcome, c.silence, c.listEmpty, kEn), c.report);
  }
  // The same choices hold in Chinese, where only the wording changes.
  EXPECT_EQ(EndReport(Operation::kReset, {O::kCompleted}, true, false, kZh), "复位成功!");
  EXPECT_EQ(EndReport(Operation::kSearch, {O::kNoAnswer}, true, true, kZh), "接收失败...");
}

TEST(StatusTest, StartFailureReports) {
  using O = OutcomeCode;
  // Starting an exchange either fails with one of these texts, or it yields nullopt when there is
  // nothing to say at start.
  const struct {
    Outcome outcome;
    std::optional<std::string> report;
  } cases[] = {
      {{O::kInvalidPort}, "Invalid communication port number!"},
      {{O::kSocketError, 24}, "socket error : 24"},
      {{O::kBindError, 98}, "bind error : 98"},
      {{O::kThreadError, 11}, "thread error : 11"},
      {{O::kBusy}, std::nullopt},
      {{O::kStarted}, std::nullopt},
  };
  for (const auto& c : cases) {
    // kBusy and kStarted are not start failures that get text, so they map to nullopt.
    EXPECT_EQ(StartFailureReport(c.outcome, kEn), c.report) << OutcomeName(c.outcome.code);
  }
}

// A row's tooltip names each of its reasons, one a line, in the flags' order, in the language
// asked for.
TEST(ConflictTextTest, OneLinePerReason) {
  // Expected lines are built from the catalogue so that the test checks their order and joining,
  // not their wording.
  const auto en = [](TextId id) { return std::string(Text(id, kEn)); };
  const struct {
    ConflictFlags flags;
    Language language;
    std::string text;
  } cases[] = {
      {kConflictSharedMac, kEn,
       "Another module answered with the same MAC address: a write to it would reach both."},
      {kConflictSharedMac | kConflictSharedIp, kEn,
       en(TextId::WarningSharedIp) + "\n" + en(TextId::WarningSharedMac)},
      {kConflictUnreadableIp | kConflictOutsideSubnet, kEn,
       en(TextId::WarningOutsideSubnet) + "\n" + en(TextId::WarningUnreadableIp)},
      {kConflictOutsideSubnet, kZh, Text(TextId::WarningOutsideSubnet, kZh)},
      {0, kEn, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConflictText(c.flags, c.language), c.text) << "flags " << int{c.flags};
  }
  // The flags are the same, so any difference must come from the language argument.
  EXPECT_NE(ConflictText(kConflictOutsideSubnet, kZh), ConflictText(kConflictOutsideSubnet, kEn));
}

}  // namespace
}  // namespace nw
