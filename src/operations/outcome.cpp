#include "outcome.h"

namespace nw {

std::string_view OutcomeName(OutcomeCode code) {
  switch (code) {
    case OutcomeCode::kStarted:
      return "started";
    case OutcomeCode::kCompleted:
      return "completed";
    case OutcomeCode::kNoAnswer:
      return "no_answer";
    case OutcomeCode::kFailed:
      return "failed";
    case OutcomeCode::kAborted:
      return "aborted";
    case OutcomeCode::kBusy:
      return "busy";
    case OutcomeCode::kInvalidPort:
      return "invalid_port";
    case OutcomeCode::kNoSelection:
      return "no_selection";
    case OutcomeCode::kFormInvalid:
      return "form_invalid";
    case OutcomeCode::kSocketError:
      return "socket_error";
    case OutcomeCode::kBindError:
      return "bind_error";
    case OutcomeCode::kSendError:
      return "send_error";
    case OutcomeCode::kReceiveError:
      return "receive_error";
    case OutcomeCode::kThreadError:
      return "thread_error";
    case OutcomeCode::kSaveFailed:
      return "save_failed";
  }
  return "unknown";
}

bool CarriesErrorNumber(OutcomeCode code) {
  switch (code) {
    case OutcomeCode::kSocketError:
    case OutcomeCode::kBindError:
    case OutcomeCode::kSendError:
    case OutcomeCode::kReceiveError:
    case OutcomeCode::kThreadError:
      return true;
    default:
      return false;
  }
}

}  // namespace nw
