// A plan: the configuration wanted for many modules, each named by its MAC, with only the fields
// to change given. Checked as a whole before anything is sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipv4_subnet.h"
#include "protocol/packet.h"

namespace nw {

enum class PlanField : std::uint8_t {
  kName,
  kMode,
  kIp,
  kMask,
  kGateway,
  kPort,
  kTargetIp,
  kTargetPort,
};

inline constexpr std::array<PlanField, 8> kPlanFields = {
    PlanField::kName,    PlanField::kMode, PlanField::kIp,       PlanField::kMask,
    PlanField::kGateway, PlanField::kPort, PlanField::kTargetIp, PlanField::kTargetPort};

// The field's key in plan files and in output: name, mode, ip, mask, gateway, port, target_ip,
// target_port.
const char* PlanFieldKey(PlanField field);
std::optional<PlanField> PlanFieldFromKey(std::string_view key);

struct PlanEntry {
  MacAddress mac{};
  std::optional<std::string> name;   // module bytes in the module code page, at most 21
  std::optional<std::uint8_t> mode;  // 0-3
  std::optional<std::uint32_t> ip;
  std::optional<std::uint32_t> mask;
  std::optional<std::uint32_t> gateway;
  std::optional<std::uint16_t> port;
  std::optional<std::uint32_t> targetIp;
  std::optional<std::uint16_t> targetPort;
  int line = 0;  // where the entry starts in its file (1-based); 0 when it has no file

  bool Gives(PlanField field) const;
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
};

struct PlanProblem {
  int line = 0;  // the entry's line (0 for the plan as a whole)
  PlanProblemKind kind = PlanProblemKind::kNoModules;
  std::optional<PlanField> field;  // nothing for the entry as a whole (its MAC)
  int otherLine = 0;               // the earlier entry, for the "twice" kinds
  bool operator==(const PlanProblem&) const = default;
};

// Every problem, in the order of the entries. An IP given without a mask is checked against the
// module's own mask once it has been read (apply_plan.h).
std::vector<PlanProblem> CheckPlan(const Plan& plan);

}  // namespace nw
