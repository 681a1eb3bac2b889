/*
 * Turns the outcome of an operation into text for the Status line. EndReport checks send and
 * receive errors first, then takes the silence report when nothing answered, and otherwise the
 * answer report for the operation. StartFailureReport covers failures before an operation gets
 * going. An empty optional means that case shows no message. ConflictText joins a module's
 * conflict warnings, one per line.
 */
#include "status_text.h"

#include <cstdio>

#include "operations/conflicts.h"
#include "protocol/utf8.h"
#include "text_catalogue.h"

namespace nw {
namespace {

// The report when four receive timeouts pass in a row.
std::optional<std::string> SilenceReport(Operation operation, bool listEmpty) {
  if (listEmpty) return Text(TextId::ReceiveFailed);
  if (operation == Operation::kSearch) return Text(TextId::SearchCompleted);
  if (operation == Operation::kReset) return Text(TextId::ResetSuccessful);
  // Read and write that still have entries in the list report nothing on silence.
  return std::nullopt;
}

std::optional<std::string> AnswerReport(Operation operation, OutcomeCode code) {
  const bool completed = code == OutcomeCode::kCompleted;
  // Only kCompleted, and kFailed for read and write, produce text. Every other code, and every
  // search answer, produces nothing.
  switch (operation) {
    case Operation::kSearch:
      return std::nullopt;
    case Operation::kRead:
      if (code == OutcomeCode::kFailed) return Text(TextId::ReadFailed);
      return completed ? std::optional<std::string>(Text(TextId::ReadSucceeded)) : std::nullopt;
    case Operation::kWrite:
      if (code == OutcomeCode::kFailed) return Text(TextId::WriteFailed);
      return completed ? std::optional<std::string>(Text(TextId::WriteSucceeded)) : std::nullopt;
    case Operation::kReset:
      return completed ? std::optional<std::string>(Text(TextId::ResetSuccessful)) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string ConflictText(const ModuleConflicts& c) {
  std::string text;
  const auto add = [&text](TextId id) {
    // The line break goes only between warnings. One warning has no break; a shared IP and a
    // shared MAC give two lines.
    text += (text.empty() ? "" : "\n") + std::string(Text(id));
  };
  if (c.sharedWith > 0) add(TextId::WarningSharedIp);
  if (c.outsideSubnet) add(TextId::WarningOutsideSubnet);
  if (c.unreadableIp) add(TextId::WarningUnreadableIp);
  if (c.sharedMac) add(TextId::WarningSharedMac);
  return text;
}

std::string ComposeStatus(const std::string& message) {
  // The cut is one byte below kStatusBufferSize.
  return CutUtf8(std::string(Text(TextId::StatusPrefix)) + message, kStatusBufferSize - 1);
}

std::string FormatErrorReport(const char* what, int code) {
  char text[64];
  // snprintf cuts the text at 63 bytes. For example, ("bind", 10048) gives "bind error : 10048".
  std::snprintf(text, sizeof text, "%s error : %d", what, code);
  return text;
}

std::optional<std::string> EndReport(Operation operation, const Outcome& outcome, bool silence,
                                     bool listEmpty) {
  // Send and receive errors take precedence over both the silence report and the answer report.
  switch (outcome.code) {
    case OutcomeCode::kSendError:
      return FormatErrorReport("sendto", outcome.error);
    case OutcomeCode::kReceiveError:
      return FormatErrorReport("recvfrom", outcome.error);
    default:
      break;
  }
  if (silence) return SilenceReport(operation, listEmpty);
  return AnswerReport(operation, outcome.code);
}

std::optional<std::string> StartFailureReport(const Outcome& outcome) {
  switch (outcome.code) {
    case OutcomeCode::kInvalidPort:
      return Text(TextId::InvalidCommPort);
    case OutcomeCode::kSocketError:
      return FormatErrorReport("socket", outcome.error);
    case OutcomeCode::kBindError:
      return FormatErrorReport("bind", outcome.error);
    case OutcomeCode::kThreadError:
      return FormatErrorReport("thread", outcome.error);
    default:
      return std::nullopt;
  }
}

}  // namespace nw
