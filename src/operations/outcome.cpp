/*
 * Maps each OutcomeCode to its stable script name and back through one table in which a code's
 * position equals its value, with a compile-time check that holds the table to the enum's order.
 */
#include "outcome.h"

#include <array>
#include <utility>

namespace nw {
namespace {

using O = OutcomeCode;

// Every code beside its name, in the enum's order.
constexpr std::array<std::pair<OutcomeCode, std::string_view>, 27> kNames = {{
    {O::kStarted, "started"},
    {O::kCompleted, "completed"},
    {O::kNoAnswer, "no_answer"},
    {O::kFailed, "failed"},
    {O::kAborted, "aborted"},
    {O::kBusy, "busy"},
    {O::kInvalidPort, "invalid_port"},
    {O::kRefused, "refused"},
    {O::kSocketError, "socket_error"},
    {O::kBindError, "bind_error"},
    {O::kSendError, "send_error"},
    {O::kReceiveError, "receive_error"},
    {O::kThreadError, "thread_error"},
    {O::kSaveFailed, "save_failed"},
    {O::kRead, "read"},
    {O::kSet, "set"},
    {O::kUnchanged, "unchanged"},
    {O::kWouldChange, "would_change"},
    {O::kReadFailed, "read_failed"},
    {O::kAddressRefused, "address_refused"},
    {O::kWriteUnanswered, "write_unanswered"},
    {O::kWriteFailed, "write_failed"},
    {O::kVerifyUnanswered, "verify_unanswered"},
    {O::kVerifyFailed, "verify_failed"},
    {O::kResetUnconfirmed, "reset_unconfirmed"},
    {O::kStopped, "stopped"},
    {O::kAmbiguous, "ambiguous"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (static_cast<std::size_t>(kNames[i].first) != i) return false;
  }
  return true;
}
// OutcomeName indexes kNames by the code's value, so a table out of order would give codes the
// wrong names; this check fails the build instead.
static_assert(InEnumOrder(), "kNames lists every code in the enum's order");

}  // namespace

std::string_view OutcomeName(OutcomeCode code) {
  const auto i = static_cast<std::size_t>(code);
  // A value past the table's end, which no listed code has, reads as "unknown".
  return i < kNames.size() ? kNames[i].second : "unknown";
}

std::optional<OutcomeCode> OutcomeFromName(std::string_view name) {
  // A linear search with an exact, case-sensitive match: "Completed" finds nothing.
  for (const auto& [code, text] : kNames) {
    if (text == name) return code;
  }
  return std::nullopt;
}

bool CarriesErrorNumber(OutcomeCode code) {
  // These five codes report true; every other code reports false.
  switch (code) {
    case O::kSocketError:
    case O::kBindError:
    case O::kSendError:
    case O::kReceiveError:
    case O::kThreadError:
      return true;
    default:
      return false;
  }
}

}  // namespace nw
