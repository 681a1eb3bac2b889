// The Status line: the sentences operations end with, in the user's language.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "operations/conflicts.h"
#include "operations/outcome.h"
#include "text/language.h"

namespace nw {

inline constexpr std::size_t kStatusBufferSize = 500;

// The language's prefix followed by the message, cut to at most 499 bytes on a character
// boundary. The message is shown as it stands, never used as a format.
std::string ComposeStatus(const std::string& message, Language language);

// "bind error : 98": the socket errors, English in both languages.
std::string FormatErrorReport(const char* what, int code);

// Why a found module's row is marked, one sentence per reason; empty when it has none.
std::string ConflictText(ConflictFlags flags, Language language);

enum class Operation { kSearch, kRead, kWrite, kReset };

// The message an exchange's end reports, or nothing when it leaves the Status line as it is.
// `silence`: four receive timeouts ended it; `listEmpty`: the Module list had no rows then.
std::optional<std::string> EndReport(Operation operation, const Outcome& outcome, bool silence,
                                     bool listEmpty, Language language);

// The message for an operation that did not start (invalid port, socket, bind, thread errors).
std::optional<std::string> StartFailureReport(const Outcome& outcome, Language language);

// The whole Status line of an exchange that ended so: its start failure or its end report.
std::string EndingStatus(Operation operation, const ExchangeEnding& ending, Language language,
                         bool listEmpty = false);

}  // namespace nw
