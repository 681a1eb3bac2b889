// A plan: the configuration wanted for many modules, each named by its MAC, with only the fields
// to change given. Checked as a whole before anything is sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config_changes.h"
#include "ipv4_subnet.h"
#include "protocol/packet.h"

namespace nw {

// The fields a plan may give: those of the field table.
using PlanField = ModuleField;

inline constexpr std::array<PlanField, kModuleFields.size()> kPlanFields = [] {
  std::array<PlanField, kModuleFields.size()> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = kModuleFields[i].field;
  return fields;
}();

// The field's key in plan files and in output (the field table's).
const char* PlanFieldKey(PlanField field);
std::optional<PlanField> PlanFieldFromKey(std::string_view key);

struct PlanEntry {
  MacAddress mac{};
  ConfigChanges changes{};  // only the fields to change
  int line = 0;             // where the entry starts in its file (1-based); 0 when it has no file
  // A backup's entry: the whole block it recorded. The module is given these 42 bytes, with the
  // fields of `changes` (a person's edits) put in; what the module holds now does not matter.
  std::optional<ParamsBlock> block{};

  bool Gives(PlanField field) const { return GivesField(changes, field); }
  bool operator==(const PlanEntry&) const = default;
};

struct Plan {
  std::vector<PlanEntry> entries;
};

enum class PlanProblemKind : std::uint8_t {
  kNoModules,         // the plan names no module
  kMacTwice,          // another entry (otherLine) names the same MAC
  kIpTwice,           // another entry (otherLine) gives the same IP
  kNameTooLong,       // more than 21 bytes in the module code page
  kNameHasNul,        // a NUL byte would end the name early
  kModeOutOfRange,    // not 0-3
  kBadMask,           // the mask is not a run of ones followed by zeros
  kNetworkAddress,    // the IP is the network address of the entry's own mask
  kBroadcastAddress,  // the IP is the broadcast address of the entry's own mask
  kUnusableIp,        // the IP lies in 0.x.x.x, 127.x.x.x or 224.0.0.0 and above
  kUnusableGateway,   // the gateway does (0.0.0.0, "none", excepted)
};

struct PlanProblem {
  int line = 0;  // the entry's line (0 for the plan as a whole)
  PlanProblemKind kind = PlanProblemKind::kNoModules;
  std::optional<PlanField> field;  // nothing for the entry as a whole (its MAC)
  int otherLine = 0;               // the earlier entry, for the "twice" kinds
  // The values come from a backup's block, not from a person: the state the modules were in,
  // which a restore puts back. A warning, not a refusal.
  bool recorded = false;
  bool operator==(const PlanProblem&) const = default;
};

// Every problem that refuses the plan, in the order of the entries. An IP given without a mask is
// checked against the module's own mask once it has been read (apply_plan.h). A backup entry's
// values are checked as its block holds them with the edits put in.
std::vector<PlanProblem> CheckPlan(const Plan& plan);
// The problems of values recorded by a backup, which restoring puts back as they were (two
// modules that shared an IP, a mask with a gap): each `recorded`.
std::vector<PlanProblem> PlanWarnings(const Plan& plan);

}  // namespace nw
