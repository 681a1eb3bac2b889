#include "plan_output.h"

#include <cstdio>

#include "protocol/codepage.h"

namespace nw {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string FieldList(const std::vector<PlanField>& fields) {
  std::string out;
  for (PlanField f : fields) out += (out.empty() ? "" : ",") + std::string(PlanFieldKey(f));
  return out;
}

// "ip 192.168.1.101 -> 10.0.0.1; port 8000 -> 1234"
std::string Differences(const std::vector<PlanField>& fields, const ParamsBlock& from,
                        const ParamsBlock& to, bool chinese) {
  std::string out;
  for (PlanField f : fields) {
    if (!out.empty()) out += "; ";
    out += std::string(PlanFieldKey(f)) + " " + FieldValueText(f, from, chinese) + " -> " +
           FieldValueText(f, to, chinese);
  }
  return out;
}

const char* AddressProblemText(AddressProblem p) {
  switch (p) {
    case AddressProblem::kBadMask:
      return "the mask is not a subnet mask";
    case AddressProblem::kNetworkAddress:
      return "the ip is the network address of the mask";
    case AddressProblem::kBroadcastAddress:
      return "the ip is the broadcast address of the mask";
    case AddressProblem::kNone:
      break;
  }
  return "";
}

std::string Detail(const ModuleReport& r, bool chinese) {
  switch (r.outcome) {
    case ApplyOutcome::kSet:
    case ApplyOutcome::kResetUnconfirmed:
    case ApplyOutcome::kWriteFailed:
    case ApplyOutcome::kWriteUnanswered:
    case ApplyOutcome::kVerifyUnanswered:
      return FieldList(r.changed);
    case ApplyOutcome::kWouldChange:
      return Differences(r.changed, *r.before, *r.planned, chinese);
    case ApplyOutcome::kAddressRefused: {
      const ModuleParams p = DecodeBlock(*r.planned);
      return "ip " + FormatIpv4(p.moduleIp) + " mask " + FormatIpv4(p.subnetMask) + ": " +
             AddressProblemText(r.addressProblem);
    }
    case ApplyOutcome::kVerifyFailed:
      if (!r.readBack) return "the read-back was not a whole configuration";
      return "read back: " +
             Differences(ChangedFields(*r.planned, *r.readBack), *r.planned, *r.readBack, chinese);
    case ApplyOutcome::kSocketError:
      return "error " + std::to_string(r.error);
    default:
      return "";
  }
}

}  // namespace

std::string FieldValueText(PlanField field, const ParamsBlock& block, bool chinese) {
  const ModuleParams p = DecodeBlock(block);
  switch (field) {
    case PlanField::kName:
      return "\"" + ModuleBytesToUtf8(p.name, ModuleCodePage(chinese)) + "\"";
    case PlanField::kMode: {
      const std::uint8_t mode = WorkModeByteIn(block);
      return mode <= 3 ? kWorkModeNames[mode] : "0x" + Hex(mode, 2);
    }
    case PlanField::kIp:
      return FormatIpv4(p.moduleIp);
    case PlanField::kMask:
      return FormatIpv4(p.subnetMask);
    case PlanField::kGateway:
      return FormatIpv4(p.gateway);
    case PlanField::kPort:
      return std::to_string(p.modulePort);
    case PlanField::kTargetIp:
      return FormatIpv4(p.targetIp);
    case PlanField::kTargetPort:
      return std::to_string(p.targetPort);
  }
  return "";
}

std::string ReportDetail(const ModuleReport& r, bool chinese) { return Detail(r, chinese); }

nlohmann::ordered_json ReportJson(const ModuleReport& r, bool chinese) {
  nlohmann::ordered_json module = {{"mac", FormatMacText(r.mac)},
                                   {"line", r.line},
                                   {"outcome", ApplyOutcomeCode(r.outcome)},
                                   {"written", r.written}};
  nlohmann::ordered_json changes = nlohmann::ordered_json::object();
  if (r.before && r.planned) {
    for (PlanField f : r.changed) {
      changes[PlanFieldKey(f)] = {{"from", FieldValueText(f, *r.before, chinese)},
                                  {"to", FieldValueText(f, *r.planned, chinese)}};
    }
  }
  module["changes"] = std::move(changes);
  const std::string detail = Detail(r, chinese);
  if (r.outcome != ApplyOutcome::kSet && r.outcome != ApplyOutcome::kWouldChange &&
      !detail.empty()) {
    module["detail"] = detail;
  }
  if (r.outcome == ApplyOutcome::kSocketError) module["error"] = r.error;
  return module;
}

}  // namespace nw
