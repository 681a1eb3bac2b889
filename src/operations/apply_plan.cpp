#include "apply_plan.h"

#include <deque>

namespace nw {
namespace {

constexpr std::size_t kWholeAnswer = offset::kBody + kParamsSize;  // 66 bytes

enum class Step : std::uint8_t { kRead, kWrite, kVerify, kReset, kDone };

// An answer that carries a whole configuration block. The batch has matched the code and MAC.
bool CarriesWholeBlock(const ReceivedDatagram& d) {
  return d.size >= kWholeAnswer && d.packet.length() == kParamsSize;
}

struct ModuleRun {
  const PlanEntry* entry = nullptr;
  Step step = Step::kRead;
  ModuleReport report;
  std::optional<ModulePacket> write;  // built once, from the completed read
};

// The plan as a batch client: one step per module at a time, follow-up steps before new reads so
// modules finish early and in about the order they started.
class PlanRun : public BatchClient {
 public:
  PlanRun(const Plan& plan, const ApplyOptions& options, const ModuleFinished& onFinished)
      : options_(options), onFinished_(onFinished) {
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
    if (modules_[index].step == Step::kWrite) modules_[index].report.written = true;
    return RequestFor(index);
  }

  void OnResult(const BatchResult& r) override {
    ModuleRun& m = modules_.at(r.tag);
    if (r.status != BatchStatus::kAnswered) return Unanswered(m, r);
    switch (m.step) {
      case Step::kRead:
        return AfterRead(m, r.tag, r.reply);
      case Step::kWrite:
        return AfterWrite(m, r.tag, r.reply);
      case Step::kVerify:
        return AfterVerify(m, r.tag, r.reply);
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
        break;
      case Step::kReset:
        r.packet = BuildRequest(CMD_RESET, m.report.mac);
        r.maxSends = 1;  // a module that reset cannot answer; a second reset would reset it again
        break;
      default:
        r.packet = BuildRequest(CMD_GET_CONFIG, m.report.mac);
        break;
    }
    return r;
  }

  void Next(ModuleRun& m, std::size_t index, Step step) {
    m.step = step;
    followUps_.push_back(index);
  }

  void AfterRead(ModuleRun& m, std::size_t index, const ReceivedDatagram& reply) {
    if (!CarriesWholeBlock(reply)) return Finish(m, ApplyOutcome::kReadFailed);
    const ParamsBlock before = ParamsBlockOf(reply.packet);
    const ParamsBlock planned = ApplyEntry(*m.entry, before);
    m.report.before = before;
    m.report.planned = planned;
    m.report.changed = ChangedFields(before, planned);
    if (m.entry->changes.ip || m.entry->changes.mask) {
      const ModuleParams p = DecodeBlock(planned);
      m.report.addressProblem = CheckHostAddress(p.moduleIp, p.subnetMask);
      if (m.report.addressProblem != AddressProblem::kNone) {
        return Finish(m, ApplyOutcome::kAddressRefused);
      }
    }
    if (m.report.changed.empty()) return Finish(m, ApplyOutcome::kUnchanged);
    if (options_.dryRun) return Finish(m, ApplyOutcome::kWouldChange);
    m.write = BuildWriteRequest(m.report.mac, planned);
    Next(m, index, Step::kWrite);
  }

  void AfterWrite(ModuleRun& m, std::size_t index, const ReceivedDatagram& reply) {
    if (reply.size < kWholeAnswer || ParamsBlockOf(reply.packet) != *m.report.planned) {
      return Finish(m, ApplyOutcome::kWriteFailed);
    }
    Next(m, index, Step::kVerify);
  }

  void AfterVerify(ModuleRun& m, std::size_t index, const ReceivedDatagram& reply) {
    const bool whole = CarriesWholeBlock(reply);
    if (!whole || ParamsBlockOf(reply.packet) != *m.report.planned) {
      if (whole) m.report.readBack = ParamsBlockOf(reply.packet);
      return Finish(m, ApplyOutcome::kVerifyFailed);
    }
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
        return Finish(m, ApplyOutcome::kWriteUnanswered);
      default:
        return Finish(m, ApplyOutcome::kVerifyUnanswered);
    }
  }

  void Finish(ModuleRun& m, ApplyOutcome outcome) {
    m.step = Step::kDone;
    m.report.outcome = outcome;
    if (onFinished_) onFinished_(m.report);
  }

  const ApplyOptions options_;
  const ModuleFinished& onFinished_;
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
  PlanRun run(plan, options, onFinished);
  ApplyResult result;
  result.socketError = batch.Run(run, stop);
  result.modules = run.Reports();
  return result;
}

}  // namespace nw
