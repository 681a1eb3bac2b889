#include "plan.h"

#include <map>

namespace nw {
namespace {

void CheckValues(const PlanEntry& entry, std::vector<PlanProblem>& problems) {
  const ConfigChanges& e = entry.changes;
  const auto add = [&](PlanProblemKind kind, PlanField field) {
    problems.push_back({entry.line, kind, field, 0});
  };
  if (e.name && e.name->size() > kNameSize) add(PlanProblemKind::kNameTooLong, PlanField::kName);
  if (e.name && e.name->find('\0') != std::string::npos) {
    add(PlanProblemKind::kNameHasNul, PlanField::kName);
  }
  if (e.mode && !IsWorkModeIndex(*e.mode)) add(PlanProblemKind::kModeOutOfRange, PlanField::kMode);
  if (e.mask && !IsContiguousMask(*e.mask)) add(PlanProblemKind::kBadMask, PlanField::kMask);
  if (e.ip && e.mask) {
    switch (CheckHostAddress(*e.ip, *e.mask)) {
      case AddressProblem::kNetworkAddress:
        add(PlanProblemKind::kNetworkAddress, PlanField::kIp);
        break;
      case AddressProblem::kBroadcastAddress:
        add(PlanProblemKind::kBroadcastAddress, PlanField::kIp);
        break;
      default:
        break;  // a bad mask is reported once, above
    }
  }
}

// The first entry seen for each key; a later one with the same key is a problem naming it.
template <typename Key>
void CheckTwice(std::map<Key, int>& seen, const Key& key, const PlanEntry& e, PlanProblemKind kind,
                std::optional<PlanField> field, std::vector<PlanProblem>& problems) {
  const auto [it, first] = seen.emplace(key, e.line);
  if (!first) problems.push_back({e.line, kind, field, it->second});
}

}  // namespace

const char* PlanFieldKey(PlanField field) { return SpecOf(field).key.data(); }

std::optional<PlanField> PlanFieldFromKey(std::string_view key) { return FieldFromKey(key); }

std::vector<PlanProblem> CheckPlan(const Plan& plan) {
  std::vector<PlanProblem> problems;
  if (plan.entries.empty()) problems.push_back({0, PlanProblemKind::kNoModules, std::nullopt, 0});
  std::map<MacAddress, int> macs;
  std::map<std::uint32_t, int> ips;
  for (const PlanEntry& e : plan.entries) {
    CheckTwice(macs, e.mac, e, PlanProblemKind::kMacTwice, std::nullopt, problems);
    if (e.changes.ip)
      CheckTwice(ips, *e.changes.ip, e, PlanProblemKind::kIpTwice, PlanField::kIp, problems);
    CheckValues(e, problems);
  }
  return problems;
}

}  // namespace nw
