// How an operation ended, as a value: the front ends choose the sentence (the dialog), the exit
// code and the JSON "outcome" (the command line) from it.
#pragma once

#include <string_view>

namespace nw {

enum class OutcomeCode {
  kStarted,       // the exchange runs; its end comes later
  kCompleted,     // it did what it was asked
  kNoAnswer,      // silence: no module answered
  kFailed,        // a module answered that it could not (a bad read answer, a different echo)
  kAborted,       // a module answered something else and the exchange ended there
  kBusy,          // another exchange runs
  kInvalidPort,   // a communication port is zero
  kNoSelection,   // no module chosen
  kFormInvalid,   // the form does not read: nothing was sent or saved
  kSocketError,   // the socket could not be made; `error` holds the platform's number
  kBindError,     // the socket could not be bound; `error` holds the platform's number
  kSendError,     // the request could not be sent; `error` holds the platform's number
  kReceiveError,  // receiving failed; `error` holds the platform's number
  kThreadError,   // no thread for the exchange; `error` holds the platform's number
  kSaveFailed,    // the settings file could not be written
};

struct Outcome {
  OutcomeCode code = OutcomeCode::kCompleted;
  int error = 0;  // the platform's number, for the codes that carry one
  bool operator==(const Outcome&) const = default;
};

// The stable, language-independent name scripts read: "completed", "no_answer", ...
std::string_view OutcomeName(OutcomeCode code);
// Whether the code carries the platform's error number.
bool CarriesErrorNumber(OutcomeCode code);

}  // namespace nw
