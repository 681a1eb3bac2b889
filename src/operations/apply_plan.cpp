#include "apply_plan.h"

#include <algorithm>
#include <deque>

namespace nw {
namespace {

constexpr std::size_t kWholeAnswer = offset::kBody + kParamsSize;  // 66 bytes

// kVerify reads back after a write (or after a write met silence); kConfirm reads once more, after
// a quiet time, when that read-back differed.
enum class Step : std::uint8_t { kRead, kWrite, kVerify, kConfirm, kReset, kDone };

// An answer that carries a whole configuration block. The batch has matched the code and MAC.
bool CarriesWholeBlock(const ReceivedDatagram& d) {
  return d.size >= kWholeAnswer && d.packet.length() == kParamsSize;
}

std::optional<ParamsBlock> WholeBlockOf(const ReceivedDatagram& d) {
  if (!CarriesWholeBlock(d)) return std::nullopt;
  return ParamsBlockOf(d.packet);
}

AnswerSeen Seen(const ReceivedDatagram& d) {
  AnswerSeen seen;
  seen.from = d.fromIp;
  if (const auto block = WholeBlockOf(d)) seen.ip = DecodeBlock(*block).ip;
  return seen;
}

struct ModuleRun {
  const PlanEntry* entry = nullptr;
  Step step = Step::kRead;
  ModuleReport report;
  std::optional<ModulePacket> write;  // built once, from the completed read
  bool echoMissing = false;           // the last write drew no echo
};

// The plan as a batch client: one step per module at a time, follow-up steps before new reads so
// modules finish early and in about the order they started.
class PlanRun : public BatchClient {
 public:
  PlanRun(const Plan& plan, const ApplyOptions& options, const ModuleFinished& onFinished,
          int maxWrites)
      : options_(options), onFinished_(onFinished), maxWrites_(maxWrites) {
    modules_.resize(plan.entries.size());
    for (std::size_t i = 0; i < modules_.size(); ++i) {
      modules_[i].entry = &plan.entries[i];
      modules_[i].report.mac = plan.entries[i].mac;
      modules_[i].report.line = plan.entries[i].line;
    }
  }

  std::optional<BatchRequest> NextRequest() override {
    std::size_t index = 0;
    if (!followUps_.empty()) {
      index = followUps_.front();
      followUps_.pop_front();
    } else if (nextRead_ < modules_.size()) {
      index = nextRead_++;
    } else {
      return std::nullopt;
    }
    if (modules_[index].step == Step::kWrite) {
      modules_[index].report.written = true;
      ++modules_[index].report.writes;
    }
    return RequestFor(index);
  }

  void OnResult(const BatchResult& r) override {
    ModuleRun& m = modules_.at(r.tag);
    if (r.status != BatchStatus::kAnswered) return Unanswered(m, r);
    switch (m.step) {
      case Step::kRead:
        return AfterRead(m, r.tag, r);
      case Step::kWrite:
        return AfterWrite(m, r.tag, r.reply);
      case Step::kVerify:
      case Step::kConfirm:
        return AfterReadBack(m, r.tag, r.reply);
      case Step::kReset:
        return Finish(m, ApplyOutcome::kSet);
      case Step::kDone:
        return;
    }
  }

  // Modules the run never reached end as stopped.
  std::vector<ModuleReport> Reports() {
    std::vector<ModuleReport> reports;
    reports.reserve(modules_.size());
    for (ModuleRun& m : modules_) {
      if (m.step != Step::kDone) Finish(m, ApplyOutcome::kStopped);
      reports.push_back(m.report);
    }
    return reports;
  }

 private:
  BatchRequest RequestFor(std::size_t index) const {
    const ModuleRun& m = modules_[index];
    BatchRequest r;
    r.tag = index;
    switch (m.step) {
      case Step::kWrite:
        r.packet = *m.write;
        r.maxSends = 1;  // silence is met with a read, not with a second write
        break;
      case Step::kReset:
        r.packet = BuildRequest(CMD_RESET, m.report.mac);
        r.maxSends = 1;  // a module that reset cannot answer; a second reset would reset it again
        break;
      default:
        r.packet = BuildRequest(CMD_GET_CONFIG, m.report.mac);
        r.listen = m.step == Step::kRead;         // a write is made only from one module's answer
        r.afterQuiet = m.step == Step::kConfirm;  // a stray answer has had its time to pass
        break;
    }
    return r;
  }

  void Next(ModuleRun& m, std::size_t index, Step step) {
    m.step = step;
    followUps_.push_back(index);
  }

  void AfterRead(ModuleRun& m, std::size_t index, const BatchResult& r) {
    const ReceivedDatagram& reply = r.reply;
    if (r.conflicting) {
      m.report.answers = {Seen(reply), Seen(*r.conflicting)};
      return Finish(m, ApplyOutcome::kAmbiguous);
    }
    if (!CarriesWholeBlock(reply)) return Finish(m, ApplyOutcome::kReadFailed);
    const ParamsBlock before = ParamsBlockOf(reply.packet);
    const ParamsBlock planned = ApplyEntry(*m.entry, before);
    m.report.before = before;
    m.report.planned = planned;
    m.report.changed = ChangedFields(before, planned);
    if (m.entry->changes.ip || m.entry->changes.mask) {
      const ModuleParams p = DecodeBlock(planned);
      m.report.addressProblem = CheckHostAddress(p.ip, p.mask);
      if (m.report.addressProblem != AddressProblem::kNone) {
        return Finish(m, ApplyOutcome::kAddressRefused);
      }
    }
    if (m.report.changed.empty()) return Finish(m, ApplyOutcome::kUnchanged);
    if (options_.dryRun) return Finish(m, ApplyOutcome::kWouldChange);
    m.write = BuildWriteRequest(m.report.mac, planned);
    Next(m, index, Step::kWrite);
  }

  // The echo carries length 42 and, whole, the block sent.
  void AfterWrite(ModuleRun& m, std::size_t index, const ReceivedDatagram& reply) {
    const std::optional<ParamsBlock> echo = WholeBlockOf(reply);
    if (echo != m.report.planned) {
      m.report.echo = echo;
      m.report.echoLength = reply.packet.length();
      m.report.echoSize = reply.size;
      return Finish(m, ApplyOutcome::kWriteFailed);
    }
    m.echoMissing = false;
    Next(m, index, Step::kVerify);
  }

  // The block is believed only when two reads a quiet time apart both differ: one stray answer
  // (a late repeat of the first read's) decides nothing. After a write that drew no echo, a module
  // still holding what it held is written again, up to the number of sends a request gets.
  void AfterReadBack(ModuleRun& m, std::size_t index, const ReceivedDatagram& reply) {
    const std::optional<ParamsBlock> held = WholeBlockOf(reply);
    if (held == m.report.planned) {
      m.report.readBack.reset();
      return Verified(m, index);
    }
    m.report.readBack = held;
    if (m.step == Step::kVerify) return Next(m, index, Step::kConfirm);
    if (m.echoMissing && held == m.report.before) {
      if (m.report.writes < maxWrites_) return Next(m, index, Step::kWrite);
      return Finish(m, ApplyOutcome::kWriteUnanswered);
    }
    Finish(m, ApplyOutcome::kVerifyFailed);
  }

  void Verified(ModuleRun& m, std::size_t index) {
    if (options_.reset) return Next(m, index, Step::kReset);
    Finish(m, ApplyOutcome::kSet);
  }

  void Unanswered(ModuleRun& m, const BatchResult& r) {
    if (m.step == Step::kReset) return Finish(m, ApplyOutcome::kResetUnconfirmed);
    if (r.status == BatchStatus::kStopped) return Finish(m, ApplyOutcome::kStopped);
    if (r.status == BatchStatus::kSocketError) {
      m.report.error = r.error;
      return Finish(m, ApplyOutcome::kSocketError);
    }
    switch (m.step) {
      case Step::kRead:
        return Finish(m, ApplyOutcome::kNoAnswer);
      case Step::kWrite:
        m.echoMissing = true;  // did it arrive? A read tells
        return Next(m, r.tag, Step::kVerify);
      default:
        return Finish(
            m, m.echoMissing ? ApplyOutcome::kWriteUnanswered : ApplyOutcome::kVerifyUnanswered);
    }
  }

  void Finish(ModuleRun& m, ApplyOutcome outcome) {
    m.step = Step::kDone;
    m.report.outcome = outcome;
    if (onFinished_) onFinished_(m.report);
  }

  const ApplyOptions options_;
  const ModuleFinished& onFinished_;
  const int maxWrites_;
  std::vector<ModuleRun> modules_;
  std::deque<std::size_t> followUps_;
  std::size_t nextRead_ = 0;
};

}  // namespace

const char* ApplyOutcomeCode(ApplyOutcome outcome) {
  switch (outcome) {
    case ApplyOutcome::kSet:
      return "set";
    case ApplyOutcome::kUnchanged:
      return "unchanged";
    case ApplyOutcome::kWouldChange:
      return "would_change";
    case ApplyOutcome::kNoAnswer:
      return "no_answer";
    case ApplyOutcome::kReadFailed:
      return "read_failed";
    case ApplyOutcome::kAmbiguous:
      return "ambiguous";
    case ApplyOutcome::kAddressRefused:
      return "address_refused";
    case ApplyOutcome::kWriteUnanswered:
      return "write_unanswered";
    case ApplyOutcome::kWriteFailed:
      return "write_failed";
    case ApplyOutcome::kVerifyUnanswered:
      return "verify_unanswered";
    case ApplyOutcome::kVerifyFailed:
      return "verify_failed";
    case ApplyOutcome::kResetUnconfirmed:
      return "reset_unconfirmed";
    case ApplyOutcome::kStopped:
      return "stopped";
    case ApplyOutcome::kSocketError:
      return "socket_error";
  }
  return "stopped";
}

bool IsSuccess(ApplyOutcome outcome) {
  return outcome == ApplyOutcome::kSet || outcome == ApplyOutcome::kUnchanged ||
         outcome == ApplyOutcome::kWouldChange || outcome == ApplyOutcome::kResetUnconfirmed;
}

ApplyResult ApplyPlan(BatchExchange& batch, const Plan& plan, const ApplyOptions& options,
                      const ModuleFinished& onFinished, const std::atomic<bool>& stop) {
  PlanRun run(plan, options, onFinished, 1 + std::max(0, batch.settings().retries));
  ApplyResult result;
  result.socketError = batch.Run(run, stop);
  result.modules = run.Reports();
  return result;
}

}  // namespace nw
