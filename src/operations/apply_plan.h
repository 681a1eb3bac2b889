// A plan applied to its modules, many at once on one batch: each module read, changed in the given
// fields only, written, its echo checked, read back and compared, and reset when asked.
//
// Never-write rules: a module is written only from a read that completed (reply code 0x82, its
// MAC, length byte 42 and a datagram of at least 66 bytes) and that one module answered (no other
// answer, with other bytes or from another sender, within one timeout), with one block. A write
// whose echo does not come is sent again only after a read shows the module still holds what it
// held. A read-back that differs is read once more, after a quiet time, before it is believed. A
// module that already holds the plan is not written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "params_block.h"
#include "plan.h"
#include "protocol/batch_exchange.h"

namespace nw {

// How one module ended. Codes (ApplyOutcomeCode) are stable: scripts read them.
enum class ApplyOutcome : std::uint8_t {
  kSet,               // written, echo and read-back equal to the block sent (and reset answered)
  kUnchanged,         // it already held every given value: nothing written
  kWouldChange,       // dry run: the read shows fields that would change
  kNoAnswer,          // the read went unanswered: nothing written
  kReadFailed,        // the read's answer was not a whole configuration: nothing written
  kAmbiguous,         // the read drew two different answers (one MAC, two modules): nothing written
  kAddressRefused,    // with the module's own mask or IP the new IP is not a host address
  kWriteUnanswered,   // no echo to any write, and the module does not show the block
  kWriteFailed,       // the write's echo is not length 42 with the block sent
  kVerifyUnanswered,  // the read-back went unanswered
  kVerifyFailed,      // two read-backs, a quiet time apart, both differ from the block
  kResetUnconfirmed,  // set and verified; the reset was sent once and not answered
  kStopped,           // the run was stopped first; a write may have been sent (see written)
  kSocketError,       // the socket failed (error)
};

const char* ApplyOutcomeCode(ApplyOutcome outcome);
// Set, unchanged or reset-unconfirmed; in a dry run also would-change.
bool IsSuccess(ApplyOutcome outcome);

struct ApplyOptions {
  bool dryRun = false;  // read and compare only
  bool reset = false;   // reset each module after a verified write
};

struct AnswerSeen {
  std::uint32_t from = 0;             // the sender's address
  std::optional<std::uint32_t> ip{};  // the module IP in its block, when it carried one
};

struct ModuleReport {
  MacAddress mac{};
  int line = 0;
  ApplyOutcome outcome = ApplyOutcome::kStopped;
  std::optional<ParamsBlock> before;    // as read, when the read completed
  std::optional<ParamsBlock> planned;   // the block the plan makes of it
  std::optional<ParamsBlock> readBack;  // a read-back that differed from the block written
  std::vector<PlanField> changed;       // fields the plan changes (or would change)
  AddressProblem addressProblem = AddressProblem::kNone;
  // kAmbiguous: the two different answers' senders and the module IPs their blocks carry.
  std::vector<AnswerSeen> answers;
  // kWriteFailed: the echo's block when it carried a whole one (it differs), else how it was cut
  // short: its length byte and its size in bytes.
  std::optional<ParamsBlock> echo;
  int echoLength = 0;
  std::size_t echoSize = 0;
  int writes = 0;        // write requests sent (a write is sent again only after a read)
  bool written = false;  // a write request left for this module
  int error = 0;         // the platform's number, for kSocketError
};

using ModuleFinished = std::function<void(const ModuleReport&)>;

struct ApplyResult {
  std::vector<ModuleReport> modules;  // in plan order
  int socketError = 0;                // what ended the batch early, if anything
};

// Runs the plan on an opened batch. `onFinished` sees each module as it ends, in that order.
// Stops within 20 ms once `stop` is set. The plan must have passed CheckPlan.
ApplyResult ApplyPlan(BatchExchange& batch, const Plan& plan, const ApplyOptions& options,
                      const ModuleFinished& onFinished, const std::atomic<bool>& stop);

}  // namespace nw
