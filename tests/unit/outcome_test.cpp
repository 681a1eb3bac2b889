// The outcome codes scripts read: stable names, and which codes carry the platform's number.
#include "operations/outcome.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

TEST(OutcomeTest, EveryCodeHasItsStableNameAndSaysWhetherItCarriesANumber) {
  using O = OutcomeCode;
  const struct {
    OutcomeCode code;
    const char* name;
    bool errorNumber;
  } cases[] = {
      {O::kStarted, "started", false},           {O::kCompleted, "completed", false},
      {O::kNoAnswer, "no_answer", false},        {O::kFailed, "failed", false},
      {O::kAborted, "aborted", false},           {O::kBusy, "busy", false},
      {O::kInvalidPort, "invalid_port", false},  {O::kNoSelection, "no_selection", false},
      {O::kFormInvalid, "form_invalid", false},  {O::kSocketError, "socket_error", true},
      {O::kBindError, "bind_error", true},       {O::kSendError, "send_error", true},
      {O::kReceiveError, "receive_error", true}, {O::kThreadError, "thread_error", true},
      {O::kSaveFailed, "save_failed", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeName(c.code), c.name);
    EXPECT_EQ(CarriesErrorNumber(c.code), c.errorNumber) << c.name;
  }
}

}  // namespace
}  // namespace nw
