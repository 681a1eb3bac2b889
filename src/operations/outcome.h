// How an operation ended, as a value from one vocabulary: the front ends choose the sentence (the
// dialog), the exit code and the JSON "outcome" (the command line, the web page) from it. The
// names are stable: scripts read them, never sentences. The README lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nw {

enum class OutcomeCode : std::uint8_t {
  // Any operation.
  kStarted,       // the exchange runs; its end comes later
  kCompleted,     // it did what it was asked
  kNoAnswer,      // silence: no module answered
  kFailed,        // a module answered that it could not (a bad read answer, a different echo)
  kAborted,       // a module answered something else and the exchange ended there
  kBusy,          // another exchange runs on the same adapter and port
  kInvalidPort,   // a communication port is zero
  kRefused,       // the values asked for are refused: nothing was sent
  kSocketError,   // the socket could not be made; `error` holds the platform's number
  kBindError,     // the socket could not be bound; `error` holds the platform's number
  kSendError,     // the request could not be sent; `error` holds the platform's number
  kReceiveError,  // receiving failed; `error` holds the platform's number
  kThreadError,   // no thread for the exchange; `error` holds the platform's number
  kSaveFailed,    // the settings file could not be written
  // One module of a plan (apply, set) or of a backup.
  kRead,              // read (a backup)
  kSet,               // written, its echo and read-back equal to the block sent
  kUnchanged,         // it already held every given value: nothing written
  kWouldChange,       // dry run: the read shows fields that would change
  kReadFailed,        // the read's answer was not a whole configuration: nothing written
  kAddressRefused,    // with the module's own mask or IP the new IP is not a host address
  kWriteUnanswered,   // the write went unanswered: the module may or may not hold the block
  kWriteFailed,       // the write's echo differs from the block sent
  kVerifyUnanswered,  // the read-back went unanswered
  kVerifyFailed,      // the read-back is not a whole configuration or differs from the block
  kResetUnconfirmed,  // set and verified; the reset was sent once and not answered
  kStopped,           // the run was stopped first
  kAmbiguous,         // the read drew two different answers (one MAC, two modules): not written
};

struct Outcome {
  OutcomeCode code = OutcomeCode::kCompleted;
  int error = 0;  // the platform's number, for the codes that carry one
  bool operator==(const Outcome&) const = default;
};

// How a call's exchange ended. `silence`: the line stayed silent until the receive timeouts ended
// it (a search always ends so; a read or write that nobody answered; a reset nobody confirmed).
struct ExchangeEnding {
  Outcome outcome;
  bool silence = false;
  bool operator==(const ExchangeEnding&) const = default;
};

// The stable, language-independent name scripts read: "completed", "no_answer", ...
std::string_view OutcomeName(OutcomeCode code);
// The code of a name; nothing for a word outside the vocabulary.
std::optional<OutcomeCode> OutcomeFromName(std::string_view name);
// Whether the code carries the platform's error number.
bool CarriesErrorNumber(OutcomeCode code);

}  // namespace nw
