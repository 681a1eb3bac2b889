#include "plan.h"

#include <map>

namespace nw {
namespace {

constexpr std::array<const char*, 8> kKeys = {"name",    "mode", "ip",        "mask",
                                              "gateway", "port", "target_ip", "target_port"};

void CheckValues(const PlanEntry& e, std::vector<PlanProblem>& problems) {
  const auto add = [&](PlanProblemKind kind, PlanField field) {
    problems.push_back({e.line, kind, field, 0});
  };
  if (e.name && e.name->size() > kNameSize) add(PlanProblemKind::kNameTooLong, PlanField::kName);
  if (e.name && e.name->find('\0') != std::string::npos) {
    add(PlanProblemKind::kNameHasNul, PlanField::kName);
  }
  if (e.mode && *e.mode > 3) add(PlanProblemKind::kModeOutOfRange, PlanField::kMode);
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

const char* PlanFieldKey(PlanField field) { return kKeys[static_cast<std::size_t>(field)]; }

std::optional<PlanField> PlanFieldFromKey(std::string_view key) {
  for (PlanField f : kPlanFields) {
    if (key == PlanFieldKey(f)) return f;
  }
  return std::nullopt;
}

bool PlanEntry::Gives(PlanField field) const {
  switch (field) {
    case PlanField::kName:
      return name.has_value();
    case PlanField::kMode:
      return mode.has_value();
    case PlanField::kIp:
      return ip.has_value();
    case PlanField::kMask:
      return mask.has_value();
    case PlanField::kGateway:
      return gateway.has_value();
    case PlanField::kPort:
      return port.has_value();
    case PlanField::kTargetIp:
      return targetIp.has_value();
    case PlanField::kTargetPort:
      return targetPort.has_value();
  }
  return false;
}

std::vector<PlanProblem> CheckPlan(const Plan& plan) {
  std::vector<PlanProblem> problems;
  if (plan.entries.empty()) problems.push_back({0, PlanProblemKind::kNoModules, std::nullopt, 0});
  std::map<MacAddress, int> macs;
  std::map<std::uint32_t, int> ips;
  for (const PlanEntry& e : plan.entries) {
    CheckTwice(macs, e.mac, e, PlanProblemKind::kMacTwice, std::nullopt, problems);
    if (e.ip) CheckTwice(ips, *e.ip, e, PlanProblemKind::kIpTwice, PlanField::kIp, problems);
    CheckValues(e, problems);
  }
  return problems;
}

}  // namespace nw
