/*
 * Turns one module's result from a plan run into text and JSON. FieldValueText shows a field of a
 * ParamsBlock according to its FieldSpec kind. Differences pairs those texts for a from-block and
 * a to-block, and falls back to the raw bytes in hex when the two texts match. Detail picks the
 * text each ApplyOutcome carries. ReportJson builds the module's object from its mac, plan line,
 * outcome code, the from/to values of its changed fields and, when it adds something, that detail.
 */
#include "plan_output.h"

#include <cstdio>

#include "protocol/codepage.h"
#include "protocol/field_bytes.h"
#include "value_text.h"

namespace nw {
namespace {

// Uppercase hex, zero-padded to `digits`; for example Hex(0x5, 2) gives "05". The 8-byte buffer
// holds at most 7 digits, and snprintf cuts off anything longer.
std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string FieldList(const std::vector<PlanField>& fields) {
  std::string out;
  // Keys joined by commas with no spaces, such as "ip,port"; an empty list gives "".
  for (PlanField f : fields) out += (out.empty() ? "" : ",") + std::string(PlanFieldKey(f));
  return out;
}

// The field's bytes in hex: "0x50756d70000000..."
std::string FieldBytes(PlanField field, const ParamsBlock& block) {
  const FieldSpec& s = SpecOf(field);
  std::string out = "0x";
  // Covers the spec's bytes [at, at + size) at two digits each, so a 4-byte field gives "0x" and 8
  // digits.
  for (std::size_t i = s.at; i < s.at + s.size; ++i) out += Hex(block[i], 2);
  return out;
}

// "ip 192.168.1.101 -> 10.0.0.1; port 8000 -> 1234". A field whose values read alike but whose
// bytes differ (a name's bytes after its NUL) shows its bytes.
std::string Differences(const std::vector<PlanField>& fields, const ParamsBlock& from,
                        const ParamsBlock& to, CodePage page) {
  std::string out;
  for (PlanField f : fields) {
    if (!out.empty()) out += "; ";
    std::string was = FieldValueText(f, from, page);
    std::string becomes = FieldValueText(f, to, page);
    // Equal texts for a listed field mean the change sits in bytes the text hides, so the hex of
    // both blocks is shown instead.
    if (was == becomes) {
      was = FieldBytes(f, from);
      becomes = FieldBytes(f, to);
    }
    out.append(PlanFieldKey(f)).append(" ").append(was).append(" -> ").append(becomes);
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
  // Reached for kNone and for any value outside the cases, so the refusal text after "mask ...: "
  // is empty there.
  return "";
}

// "answered twice, not alike: ip 192.168.1.101 from 192.168.1.101, ip 192.168.1.200 from ..."
std::string AnswersText(const std::vector<AnswerSeen>& answers) {
  std::string out = "answered twice, not alike (two modules with one MAC?):";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const AnswerSeen& a = answers[i];
    out += i == 0 ? " " : ", ";
    // An answer without an ip is one that carried no whole block.
    out += a.ip ? "ip " + FormatIpv4(*a.ip) : std::string("no whole block");
    out += " from " + FormatIpv4(a.from);
  }
  return out;
}

// Why a write's echo did not confirm it: it carried another block, or it was cut short.
std::string EchoFault(const ModuleReport& r, CodePage page) {
  // Both blocks are needed for a comparison. Without them the echo counts as short, and its length
  // byte and size are set against a whole block's kParamsSize and the least whole answer,
  // offset::kBody + kParamsSize.
  if (r.echo && r.planned) {
    return "the echo differs: " +
           Differences(ChangedFields(*r.planned, *r.echo), *r.planned, *r.echo, page);
  }
  return "the echo was cut short: length byte " + std::to_string(r.echoLength) + ", " +
         std::to_string(r.echoSize) + " bytes (a whole one: " + std::to_string(kParamsSize) +
         ", at least " + std::to_string(offset::kBody + kParamsSize) + ")";
}

std::string Detail(const ModuleReport& r, CodePage page) {
  switch (r.outcome) {
    case ApplyOutcome::kWriteFailed:
      return FieldList(r.changed) + "; " + EchoFault(r, page);
    case ApplyOutcome::kStopped:
      return r.written ? "after a write was sent: the module may hold the new block"
                       : "before any write: nothing written";
    case ApplyOutcome::kSet:
    case ApplyOutcome::kResetUnconfirmed:
    case ApplyOutcome::kWriteUnanswered:
    case ApplyOutcome::kVerifyUnanswered:
      return FieldList(r.changed);
    case ApplyOutcome::kWouldChange:
      // This outcome dereferences both r.before and r.planned, so every report that carries it
      // must hold both blocks.
      return Differences(r.changed, *r.before, *r.planned, page);
    case ApplyOutcome::kAddressRefused: {
      // The refused ip and mask are read from the planned block, the one that would have been
      // written.
      const ModuleParams p = DecodeBlock(*r.planned);
      return "ip " + FormatIpv4(p.ip) + " mask " + FormatIpv4(p.mask) + ": " +
             AddressProblemText(r.addressProblem);
    }
    case ApplyOutcome::kVerifyFailed:
      // With no read-back there is nothing to compare. Otherwise the planned and read-back blocks
      // are compared over only the fields that differ between them.
      if (!r.readBack) return "the read-back was not a whole configuration";
      return "read back: " +
             Differences(ChangedFields(*r.planned, *r.readBack), *r.planned, *r.readBack, page);
    case ApplyOutcome::kAmbiguous:
      return AnswersText(r.answers);
    case ApplyOutcome::kSocketError:
      return "error " + std::to_string(r.error);
    default:
      // Any other outcome carries no detail, and ReportJson then leaves out the "detail" key.
      return "";
  }
}

}  // namespace

std::string FieldValueText(PlanField field, const ParamsBlock& block, CodePage page) {
  const FieldSpec& spec = SpecOf(field);
  switch (spec.kind) {
    case FieldKind::kText:
      return "\"" + ModuleBytesToUtf8(ReadFieldText(block.data(), spec), page) + "\"";
    case FieldKind::kWorkMode: {
      // Any byte a module holds: a mode's name, else the byte itself.
      const std::uint32_t mode = ReadFieldNumber(block.data(), spec);
      // A byte that IsWorkModeIndex accepts gets its mode's name from FieldNumberText; any other
      // byte, such as 0xFF, shows as "0xFF".
      return IsWorkModeIndex(static_cast<int>(mode)) ? FieldNumberText(spec.kind, mode)
                                                     : "0x" + Hex(mode, 2);
    }
    case FieldKind::kIpv4:
    case FieldKind::kPort:
      return FieldNumberText(spec.kind, ReadFieldNumber(block.data(), spec));
  }
  // Reached only for a kind outside the four in the switch.
  return "";
}

std::string ReportDetail(const ModuleReport& r, CodePage page) { return Detail(r, page); }

nlohmann::ordered_json ReportJson(const ModuleReport& r, CodePage page) {
  nlohmann::ordered_json module = {{"mac", FormatMacText(r.mac)},
                                   {"line", r.line},
                                   {"outcome", ApplyOutcomeCode(r.outcome)},
                                   {"written", r.written}};
  nlohmann::ordered_json changes = nlohmann::ordered_json::object();
  // Without both blocks, "changes" stays an empty object, so the key still appears in every
  // report.
  if (r.before && r.planned) {
    for (PlanField f : r.changed) {
      changes[PlanFieldKey(f)] = {{"from", FieldValueText(f, *r.before, page)},
                                  {"to", FieldValueText(f, *r.planned, page)}};
    }
  }
  module["changes"] = std::move(changes);
  const std::string detail = Detail(r, page);
  // For kSet the detail is only the changed keys, and for kWouldChange it is their from/to, both
  // already in "changes"; an empty detail is never written.
  if (r.outcome != ApplyOutcome::kSet && r.outcome != ApplyOutcome::kWouldChange &&
      !detail.empty()) {
    module["detail"] = detail;
  }
  if (r.outcome == ApplyOutcome::kSocketError) module["error"] = r.error;
  return module;
}

}  // namespace nw
