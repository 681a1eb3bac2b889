/*
 * Checks a plan's entries in file order for problems. Each problem is tagged recorded when every
 * value it rests on came from a backup's block rather than from typed changes. CheckAll finds both
 * kinds in one pass through Checker, which remembers the first line of each MAC and each IP;
 * CheckPlan keeps the refusals and PlanWarnings keeps the recorded ones.
 */
#include "plan.h"

#include <map>

#include "params_block.h"

namespace nw {
namespace {

// A value the entry gives the module: typed in (an edit), or recorded in a backup's block.
struct Value {
  std::uint32_t number = 0;
  bool recorded = false;
};

std::optional<Value> ValueOf(const PlanEntry& e, PlanField field) {
  // A typed value wins over the block's. From a block only the IP, mask and gateway are read, so
  // any other field gives nothing without a typed value.
  if (const auto given = GivenNumber(e.changes, field)) return Value{*given, false};
  if (!e.block) return std::nullopt;
  const ModuleParams p = DecodeBlock(*e.block);
  switch (field) {
    case PlanField::kIp:
      return Value{p.ip, true};
    case PlanField::kMask:
      return Value{p.mask, true};
    case PlanField::kGateway:
      return Value{p.gateway, true};
    default:
      return std::nullopt;
  }
}

class Checker {
 public:
  explicit Checker(std::vector<PlanProblem>& problems) : problems_(problems) {}

  void Check(const PlanEntry& e) {
    const auto macSeen = macs_.emplace(e.mac, e.line);
    // The map keeps the first entry's line, so a third entry with the same MAC also points to the
    // first. A repeated MAC is never recorded: it refuses even a backup.
    if (!macSeen.second)
      Add(e, PlanProblemKind::kMacTwice, std::nullopt, false, macSeen.first->second);
    const std::optional<Value> ip = ValueOf(e, PlanField::kIp);
    if (ip) {
      const auto [it, first] = ips_.emplace(ip->number, std::make_pair(e.line, ip->recorded));
      if (!first) {
        Add(e, PlanProblemKind::kIpTwice, PlanField::kIp, ip->recorded && it->second.second,
            it->second.first);
      }
    }
    CheckText(e);
    CheckAddresses(e, ip);
  }

 private:
  void Add(const PlanEntry& e, PlanProblemKind kind, std::optional<PlanField> field, bool recorded,
           int otherLine = 0) {
    problems_.push_back({e.line, kind, field, otherLine, recorded});
  }

  void CheckText(const PlanEntry& e) {
    // Only typed changes are checked here, so these problems are never recorded.
    const ConfigChanges& c = e.changes;
    if (c.name && c.name->size() > kNameSize)
      Add(e, PlanProblemKind::kNameTooLong, PlanField::kName, false);
    if (c.name && c.name->find('\0') != std::string::npos) {
      Add(e, PlanProblemKind::kNameHasNul, PlanField::kName, false);
    }
    if (c.mode && !IsWorkModeIndex(*c.mode)) {
      Add(e, PlanProblemKind::kModeOutOfRange, PlanField::kMode, false);
    }
  }

  void CheckAddresses(const PlanEntry& e, const std::optional<Value>& ip) {
    const std::optional<Value> mask = ValueOf(e, PlanField::kMask);
    if (mask && !IsContiguousMask(mask->number)) {
      Add(e, PlanProblemKind::kBadMask, PlanField::kMask, mask->recorded);
    }
    if (ip && mask) {
      // An address problem is recorded only when both the IP and the mask came from the block.
      const bool recorded = ip->recorded && mask->recorded;
      switch (CheckHostAddress(ip->number, mask->number)) {
        case AddressProblem::kNetworkAddress:
          Add(e, PlanProblemKind::kNetworkAddress, PlanField::kIp, recorded);
          break;
        case AddressProblem::kBroadcastAddress:
          Add(e, PlanProblemKind::kBroadcastAddress, PlanField::kIp, recorded);
          break;
        default:
          break;  // a bad mask is reported once, above
      }
    }
    if (ip && ModuleIpRange(ip->number) != UnusableRange::kNone) {
      Add(e, PlanProblemKind::kUnusableIp, PlanField::kIp, ip->recorded);
    }
    const std::optional<Value> gateway = ValueOf(e, PlanField::kGateway);
    if (gateway && GatewayRange(gateway->number) != UnusableRange::kNone) {
      Add(e, PlanProblemKind::kUnusableGateway, PlanField::kGateway, gateway->recorded);
    }
  }

  std::vector<PlanProblem>& problems_;
  std::map<MacAddress, int> macs_;                     // the first entry of each MAC
  std::map<std::uint32_t, std::pair<int, bool>> ips_;  // the first entry of each IP, recorded?
};

std::vector<PlanProblem> CheckAll(const Plan& plan) {
  std::vector<PlanProblem> problems;
  if (plan.entries.empty()) problems.push_back({0, PlanProblemKind::kNoModules, std::nullopt, 0});
  Checker checker(problems);
  for (const PlanEntry& e : plan.entries) checker.Check(e);
  return problems;
}

std::vector<PlanProblem> Only(std::vector<PlanProblem> problems, bool recorded) {
  // Keeps one side of the recorded split: refusals when recorded is false, warnings when it is
  // true.
  std::erase_if(problems, [recorded](const PlanProblem& p) { return p.recorded != recorded; });
  return problems;
}

}  // namespace

const char* PlanFieldKey(PlanField field) { return SpecOf(field).key.data(); }

std::optional<PlanField> PlanFieldFromKey(std::string_view key) { return FieldFromKey(key); }

std::vector<PlanProblem> CheckPlan(const Plan& plan) { return Only(CheckAll(plan), false); }

std::vector<PlanProblem> PlanWarnings(const Plan& plan) { return Only(CheckAll(plan), true); }

}  // namespace nw
