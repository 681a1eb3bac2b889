// The outcome codes scripts read: stable names, and which codes carry the platform's number.
#include "operations/outcome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nw {
namespace {

// Each row pins three mappings for one code: its name as scripts read it, whether it carries the
// platform's error number, and that name read back to the same code through OutcomeFromName.
TEST(OutcomeTest, EveryCodeHasItsStableNameAndSaysWhetherItCarriesANumber) {
  using O = OutcomeCode;
  const struct {
    OutcomeCode code;
    const char* name;
    // True in this table only for the socket, bind, send, receive and thread error codes; every
    // other code must report false.
    bool errorNumber;
  } cases[] = {
      {O::kStarted, "started", false},
      {O::kCompleted, "completed", false},
      {O::kNoAnswer, "no_answer", false},
      {O::kFailed, "failed", false},
      {O::kAborted, "aborted", false},
      {O::kBusy, "busy", false},
      {O::kInvalidPort, "invalid_port", false},
      {O::kRefused, "refused", false},
      {O::kSocketError, "socket_error", true},
      {O::kBindError, "bind_error", true},
      {O::kSendError, "send_error", true},
      {O::kReceiveError, "receive_error", true},
      {O::kThreadError, "thread_error", true},
      {O::kSaveFailed, "save_failed", false},
      {O::kRead, "read", false},
      {O::kSet, "set", false},
      {O::kUnchanged, "unchanged", false},
      {O::kWouldChange, "would_change", false},
      {O::kReadFailed, "read_failed", false},
      {O::kAddressRefused, "address_refused", false},
      {O::kWriteUnanswered, "write_unanswered", false},
      {O::kWriteFailed, "write_failed", false},
      {O::kVerifyUnanswered, "verify_unanswered", false},
      {O::kVerifyFailed, "verify_failed", false},
      {O::kResetUnconfirmed, "reset_unconfirmed", false},
      {O::kStopped, "stopped", false},
      {O::kAmbiguous, "ambiguous", false},
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeName(c.code), c.name);
    EXPECT_EQ(CarriesErrorNumber(c.code), c.errorNumber) << c.name;
    EXPECT_EQ(OutcomeFromName(c.name), c.code) << c.name;
    // std::set::insert gives false in .second for a name already present, so two codes sharing a
    // name fail here.
    EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
  }
  // Lookup is exact: an unlisted name and a name that differs only in letter case both give
  // nullopt.
  EXPECT_EQ(OutcomeFromName("ok"), std::nullopt);
  EXPECT_EQ(OutcomeFromName("Completed"), std::nullopt);
}

}  // namespace
}  // namespace nw
