/*
 * Composes the Status line sentence that ends an exchange. EndingStatus tries StartFailureReport
 * first and then EndReport, and ComposeStatus puts the language prefix in front. EndReport reports
 * send and receive errors as English error numbers; otherwise it picks a catalogue text by the
 * silence rule or by the operation's outcome code. When neither gives a message, the line is the
 * prefix alone. ConflictText joins one warning per set flag.
 */
#include "status_text.h"

#include <cstdio>

#include "protocol/utf8.h"
#include "text_catalogue.h"

namespace nw {
namespace {

// The report when four receive timeouts pass in a row.
std::optional<TextId> SilenceReport(Operation operation, bool listEmpty) {
  // After silence, an empty list means the receive failed, for every operation. Otherwise search
  // and reset end with success, while read and write report nothing.
  if (listEmpty) return TextId::ReceiveFailed;
  if (operation == Operation::kSearch) return TextId::SearchCompleted;
  if (operation == Operation::kReset) return TextId::ResetSuccessful;
  return std::nullopt;
}

std::optional<TextId> AnswerReport(Operation operation, OutcomeCode code) {
  const bool completed = code == OutcomeCode::kCompleted;
  switch (operation) {
    case Operation::kSearch:
      return std::nullopt;
    case Operation::kRead:
      // Two modules answering as one MAC: the read gave nothing a write could be made from.
      if (code == OutcomeCode::kFailed || code == OutcomeCode::kAmbiguous) {
        return TextId::ReadFailed;
      }
      // Outcome codes other than those above leave no message.
      return completed ? std::optional(TextId::ReadSucceeded) : std::nullopt;
    case Operation::kWrite:
      if (code == OutcomeCode::kFailed) return TextId::WriteFailed;
      return completed ? std::optional(TextId::WriteSucceeded) : std::nullopt;
    case Operation::kReset:
      return completed ? std::optional(TextId::ResetSuccessful) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> InLanguage(std::optional<TextId> id, Language language) {
  if (!id) return std::nullopt;
  return Text(*id, language);
}

}  // namespace

std::string ConflictText(ConflictFlags flags, Language language) {
  std::string text;
  const auto add = [&text, language](TextId id) {
    // Sentences are joined by newlines, in the order of the checks below.
    text += (text.empty() ? "" : "\n") + std::string(Text(id, language));
  };
  if ((flags & kConflictSharedIp) != 0) add(TextId::WarningSharedIp);
  if ((flags & kConflictOutsideSubnet) != 0) add(TextId::WarningOutsideSubnet);
  if ((flags & kConflictUnreadableIp) != 0) add(TextId::WarningUnreadableIp);
  if ((flags & kConflictSharedMac) != 0) add(TextId::WarningSharedMac);
  return text;
}

std::string ComposeStatus(const std::string& message, Language language) {
  // The prefix and the message share the byte budget, so a long message loses its end.
  return CutUtf8(std::string(Text(TextId::StatusPrefix, language)) + message,
                 kStatusBufferSize - 1);
}

std::string FormatErrorReport(const char* what, int code) {
  char text[64];
  // snprintf cuts a report longer than 63 bytes, and `what` goes in as an argument, never as the
  // format.
  std::snprintf(text, sizeof text, "%s error : %d", what, code);
  return text;
}

std::optional<std::string> EndReport(Operation operation, const Outcome& outcome, bool silence,
                                     bool listEmpty, Language language) {
  // Send and receive errors are reported whether or not silence ended the exchange.
  switch (outcome.code) {
    case OutcomeCode::kSendError:
      return FormatErrorReport("sendto", outcome.error);
    case OutcomeCode::kReceiveError:
      return FormatErrorReport("recvfrom", outcome.error);
    default:
      break;
  }
  // Silence takes precedence over the outcome code.
  if (silence) return InLanguage(SilenceReport(operation, listEmpty), language);
  return InLanguage(AnswerReport(operation, outcome.code), language);
}

std::optional<std::string> StartFailureReport(const Outcome& outcome, Language language) {
  switch (outcome.code) {
    case OutcomeCode::kInvalidPort:
      return Text(TextId::InvalidCommPort, language);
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

std::string EndingStatus(Operation operation, const ExchangeEnding& ending, Language language,
                         bool listEmpty) {
  std::optional<std::string> report = StartFailureReport(ending.outcome, language);
  if (!report) report = EndReport(operation, ending.outcome, ending.silence, listEmpty, language);
  return ComposeStatus(report.value_or(""), language);
}

}  // namespace nw
