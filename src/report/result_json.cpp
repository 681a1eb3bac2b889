/*
 * Builds the JSON and CSV output of the read, reset, adapter listing, search, watch, apply and
 * backup results. Most functions compose Json documents that share AddEnding's status, outcome and
 * optional error keys, and JsonLine prints them one per line. A module's name and ip bytes become
 * UTF-8 through the code page. Search output works differently: SearchJsonWriter streams raw text
 * and records in opened_ whether the document's opening is written. Its rows therefore come first,
 * and End closes the module list and adds the ending and the warnings, in the same shape
 * WarningJson gives.
 */
#include "result_json.h"

#include <algorithm>
#include <map>
#include <type_traits>

#include "csv.h"
#include "json_text.h"
#include "operations/params_block.h"
#include "plan_file.h"
#include "plan_output.h"
#include "value_text.h"

namespace nw {
namespace {

std::string Text(const std::string& bytes, CodePage page) { return ModuleBytesToUtf8(bytes, page); }

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  // The separator goes only between parts: {"a","b"} with " " gives "a b", and no parts give "".
  for (const std::string& p : parts) text += (text.empty() ? "" : separator) + p;
  return text;
}

}  // namespace

std::string JsonLine(const Json& document) {
  // An indent of -1 keeps the document on one line. The replace handler puts U+FFFD in place of
  // invalid UTF-8 instead of throwing, so a module's undecodable bytes cannot stop the output.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AddEnding(Json& document, const Outcome& outcome, const std::string& status) {
  document["status"] = status;
  document["outcome"] = std::string(OutcomeName(outcome.code));
  // The error number is added only for outcome codes that carry one.
  if (CarriesErrorNumber(outcome.code)) document["error"] = outcome.error;
}

Json EndingJson(const Outcome& outcome, const std::string& status) {
  Json document;
  AddEnding(document, outcome, status);
  return document;
}

Json ReadJson(const ReadReport& r, const std::string& status, CodePage page) {
  Json document = EndingJson(r.ending.outcome, status);
  // The module's fields are included only when the read completed and a configuration came back.
  if (r.ending.outcome.code == OutcomeCode::kCompleted && r.config) {
    document["module"] = ModuleConfigJson(r.config->params, page);
  }
  return document;
}

Json ResetJson(const ResetReport& r, const std::string& status) {
  Json document = EndingJson(r.ending.outcome, status);
  // Whether the reset was confirmed is reported only for a completed reset.
  if (r.ending.outcome.code == OutcomeCode::kCompleted) document["confirmed"] = r.confirmed;
  return document;
}

Json AdaptersJson(const std::vector<std::string>& entries) { return {{"adapters", entries}}; }

Json FoundModuleJson(const FoundModule& m, CodePage page) {
  return {{"name", Text(m.name, page)}, {"ip", Text(m.ip, page)}, {"mac", FormatMacText(m.mac)}};
}

namespace {

// Each conflict's code, in the order they are listed.
constexpr std::pair<ConflictFlags, const char*> kConflictCodes[] = {
    {kConflictSharedIp, "shared_ip"},
    {kConflictOutsideSubnet, "outside_subnet"},
    {kConflictUnreadableIp, "unreadable_ip"},
    {kConflictSharedMac, "shared_mac"},
};

// The codes as the items of a JSON list: "a","b".
void AppendConflictCodes(std::string& out, const ModuleConflicts& c) {
  // Only the flags that are set are written, in kConflictCodes order; with no flag, `out` is left
  // as it was. For example, shared_ip and shared_mac give "shared_ip","shared_mac".
  const ConflictFlags flags = c.Flags();
  bool first = true;
  for (const auto& [flag, code] : kConflictCodes) {
    if ((flags & flag) == 0) continue;
    out += first ? "\"" : ",\"";
    out += code;
    out += '"';
    first = false;
  }
}

}  // namespace

std::vector<std::string> ConflictCodes(const ModuleConflicts& c) {
  std::vector<std::string> codes;
  const ConflictFlags flags = c.Flags();
  // The same table and order as AppendConflictCodes, so the streamed search warnings and
  // WarningJson list the codes alike.
  for (const auto& [flag, code] : kConflictCodes) {
    if ((flags & flag) != 0) codes.emplace_back(code);
  }
  return codes;
}

Json WarningJson(const FoundModule& m, const ModuleConflicts& c, CodePage page) {
  return {{"mac", FormatMacText(m.mac)}, {"ip", Text(m.ip, page)}, {"flags", ConflictCodes(c)}};
}

Json ModuleConfigJson(const ModuleParams& p, CodePage page) {
  Json module = Json::object();
  ForEachField(p, [&](const FieldSpec& spec, const auto& value) {
    const std::string key(spec.key);
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
      module[key] = Text(value, page);
    } else if (spec.kind == FieldKind::kPort) {
      // Ports are masked to 16 bits: 0x11F40 is written as 8000 (0x1F40).
      module[key] = value & 0xFFFF;
    } else {
      module[key] = FieldNumberText(spec.kind, static_cast<std::uint32_t>(value));
      // The work mode also as the index the module reads (0xFF and above 2 read as 3).
      if (spec.kind == FieldKind::kWorkMode) {
        module[key + "_index"] = WorkModeReadBack(static_cast<int>(value));
      }
    }
  });
  return module;
}

namespace {

// The stable word of a field's kind.
const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kText:
      return "text";
    case FieldKind::kWorkMode:
      return "work_mode";
    case FieldKind::kIpv4:
      return "ipv4";
    case FieldKind::kPort:
      return "port";
  }
  // Reached only for a kind outside the four named ones.
  return "unknown";
}

}  // namespace

Json FieldsJson(const std::function<FieldLabelTexts(ModuleField)>& labelOf) {
  Json fields = Json::array();
  for (const FieldSpec& spec : kModuleFields) {
    // labelOf is called once per field, in kModuleFields order, to get its English and Chinese
    // labels.
    const FieldLabelTexts label = labelOf(spec.field);
    Json field = {{"key", std::string(spec.key)},
                  {"kind", FieldKindName(spec.kind)},
                  {"size", spec.size},
                  {"label", {{"en", label.english}, {"zh", label.chinese}}}};
    if (spec.kind == FieldKind::kWorkMode) {
      Json modes = Json::array();
      // The list position is the mode byte, so modes[i] is the name of byte i.
      for (std::uint32_t i = 0; i < std::size(kWorkModeNames); ++i) {
        modes.push_back(FieldNumberText(FieldKind::kWorkMode, i));
      }
      field["modes"] = std::move(modes);
    }
    fields.push_back(std::move(field));
  }
  return {{"fields", std::move(fields)}};
}

Json ApplyModuleJson(const ModuleReport& report, CodePage page) { return ReportJson(report, page); }

Json ApplySummaryJson(const ApplyReport& r) {
  // A std::map keeps the outcome codes sorted by name in "outcomes". "failed" counts every module
  // whose outcome IsSuccess rejects.
  std::map<std::string, int> counts;
  std::size_t failed = 0;
  for (const ModuleReport& m : r.modules) {
    ++counts[ApplyOutcomeCode(m.outcome)];
    if (!IsSuccess(m.outcome)) ++failed;
  }
  Json outcomes = Json::object();
  for (const auto& [code, count] : counts) outcomes[code] = count;
  return {{"modules", r.modules.size()},
          {"outcomes", outcomes},
          {"failed", failed},
          {"requests", r.stats.requestsSent},
          {"retries", r.stats.retries},
          {"seconds", r.elapsed.count()}};
}

Json ApplyJson(const std::string& planName, const ApplyOptions& options, const ApplyReport& r,
               CodePage page) {
  Json modules = Json::array();
  for (const ModuleReport& m : r.modules) modules.push_back(ApplyModuleJson(m, page));
  Json warnings = Json::array();
  for (const PlanProblem& w : r.warnings) {
    // Each plan warning keeps its line and is described by the same sentence the text output uses.
    warnings.push_back({{"line", w.line}, {"detail", DescribeProblem(w)}});
  }
  Json document = {{"plan", planName},
                   {"dry_run", options.dryRun},
                   {"reset", options.reset},
                   {"modules", std::move(modules)},
                   {"warnings", std::move(warnings)},
                   {"summary", ApplySummaryJson(r)},
                   {"outcome", std::string(OutcomeName(r.ending.outcome.code))}};
  if (CarriesErrorNumber(r.ending.outcome.code)) document["error"] = r.ending.outcome.error;
  return document;
}

std::string_view BackupModuleOutcome(const ModuleReport& r) {
  // A module whose before-block was read counts as read in a backup, whatever its apply outcome;
  // otherwise its own outcome code is shown.
  return r.before ? OutcomeName(OutcomeCode::kRead) : ApplyOutcomeCode(r.outcome);
}

std::string SharedMacAddresses(const SharedMac& shared) {
  std::string ips;
  for (const FoundModule& a : shared.answers) ips += (ips.empty() ? "" : " and ") + a.ip;
  return ips;
}

std::string BlockOnlyText(PlanField field, CodePage page) {
  if (field == PlanField::kName) {
    return std::string("its name bytes are not text in ") + CodePageName(page) +
           "; the block column keeps them";
  }
  // Every field other than kName is taken to be the work mode here.
  return "its work-mode byte is none of 0-3; the block column keeps it";
}

std::string RecordedWarningText(const RecordedWarning& w) {
  // An ip recorded twice, with the other module known, names that module's MAC in place of the
  // general problem sentence.
  const std::string what = w.problem.kind == PlanProblemKind::kIpTwice && w.other
                               ? "ip is also the ip of " + FormatMacText(*w.other)
                               : DescribeProblem(w.problem);
  return what + "; recorded as it is, and a restore puts it back";
}

Json BackupJson(const std::string& fileName, const BackupReport& r, std::size_t written,
                bool complete) {
  Json warnings = Json::array();
  // Block-only warnings are listed before recorded ones. Below, MACs shared by several answers are
  // listed as ambiguous ahead of the modules that were read.
  for (const auto& [mac, field] : r.blockOnly) {
    warnings.push_back({{"mac", FormatMacText(mac)}, {"detail", BlockOnlyText(field, r.codePage)}});
  }
  for (const RecordedWarning& w : r.warnings) {
    warnings.push_back({{"mac", FormatMacText(w.mac)}, {"detail", RecordedWarningText(w)}});
  }
  Json modules = Json::array();
  for (const SharedMac& shared : r.sharedMacs) {
    modules.push_back({{"mac", FormatMacText(shared.mac)},
                       {"outcome", "ambiguous"},
                       {"detail", SharedMacAddresses(shared)}});
  }
  for (const ModuleReport& m : r.modules) {
    modules.push_back(
        {{"mac", FormatMacText(m.mac)}, {"outcome", std::string(BackupModuleOutcome(m))}});
  }
  return {{"file", fileName},
          {"modules", std::move(modules)},
          {"written", written},
          {"warnings", std::move(warnings)},
          {"outcome",
           std::string(OutcomeName(complete ? OutcomeCode::kCompleted : OutcomeCode::kFailed))}};
}

Json WatchRoundJson(const WatchRound& round, CodePage page) {
  const auto list = [page](const std::vector<FoundModule>& modules) {
    Json out = Json::array();
    for (const FoundModule& m : modules) out.push_back(FoundModuleJson(m, page));
    return out;
  };
  Json changed = Json::array();
  for (const ModuleChange& c : round.changes.changed) {
    // A changed module is keyed by its MAC after the change, with both of its states in full.
    changed.push_back({{"mac", FormatMacText(c.after.mac)},
                       {"from", FoundModuleJson(c.before, page)},
                       {"to", FoundModuleJson(c.after, page)}});
  }
  Json document = {{"round", round.number},
                   {"outcome", std::string(OutcomeName(round.ending.outcome.code))}};
  // The error number, when the outcome carries one, goes before the four module lists.
  if (CarriesErrorNumber(round.ending.outcome.code)) document["error"] = round.ending.outcome.error;
  document["appeared"] = list(round.changes.appeared);
  document["disappeared"] = list(round.changes.disappeared);
  document["changed"] = std::move(changed);
  document["present"] = list(round.changes.present);
  return document;
}

// The four columns SearchCsvRow writes, in its order.
std::string SearchCsvHeader() { return "mac,name,ip,warnings"; }

std::string SearchCsvRow(const FoundModule& m, const ModuleConflicts& c, CodePage page) {
  // Name and ip are made spreadsheet-safe and then CSV-quoted. The flags are joined by spaces, for
  // example "shared_ip outside_subnet".
  return FormatMacText(m.mac) + "," + CsvCell(SpreadsheetSafe(Text(m.name, page))) + "," +
         CsvCell(SpreadsheetSafe(Text(m.ip, page))) + "," + CsvCell(Joined(ConflictCodes(c), " "));
}

namespace {

// A module's text as a JSON string, added to `out`. ASCII (nearly every answer) is the same in
// UTF-8 and needs no conversion.
void AppendQuotedText(std::string& out, const std::string& bytes, CodePage page) {
  // Any byte at 0x80 or above sends the whole text through the code page conversion.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    AppendJsonQuoted(out, bytes);
  } else {
    AppendJsonQuoted(out, Text(bytes, page));
  }
}

void AppendQuotedMac(std::string& out, const MacAddress& mac) {
  out += '"';
  AppendMacText(out, mac);
  out += '"';
}

}  // namespace

void SearchJsonWriter::AppendRow(std::string& out, const FoundModule& m, CodePage page) {
  // The first row also writes the document's opening; each later row starts with a comma.
  out += opened_ ? "," : "{\"modules\":[";
  opened_ = true;
  out += "{\"name\":";
  AppendQuotedText(out, m.name, page);
  out += ",\"ip\":";
  AppendQuotedText(out, m.ip, page);
  out += ",\"mac\":";
  AppendQuotedMac(out, m.mac);
  out += '}';
}

std::string SearchJsonWriter::Row(const FoundModule& m, CodePage page) {
  std::string text;
  // The same text AppendRow adds, returned as a string of its own.
  AppendRow(text, m, page);
  return text;
}

std::string SearchJsonWriter::End(
    const Outcome& outcome, const std::string& status,
    const std::vector<std::pair<FoundModule, ModuleConflicts>>& warned, CodePage page) {
  // With no row written, End opens the document itself, so an empty search still gives a "modules"
  // list.
  std::string text = opened_ ? "" : "{\"modules\":[";
  opened_ = true;
  Json tail;
  AddEnding(tail, outcome, status);
  // JsonLine gives "{...}". pop_back drops the closing brace and substr(1) the opening one, so the
  // ending's keys join the document after "],", as in {"status":x} becoming "status":x.
  std::string rest = JsonLine(tail);
  rest.pop_back();  // the closing brace: the warnings follow
  text += "]," + rest.substr(1) + ",\"warnings\":[";
  // Written as text, as the rows are: a hundred thousand warnings would otherwise each become a
  // JSON object first. The same document WarningJson gives.
  bool first = true;
  for (const auto& [module, conflicts] : warned) {
    text += first ? "{\"mac\":" : ",{\"mac\":";
    first = false;
    AppendQuotedMac(text, module.mac);
    text += ",\"ip\":";
    AppendQuotedText(text, module.ip, page);
    text += ",\"flags\":[";
    AppendConflictCodes(text, conflicts);
    text += "]}";
  }
  // Closes the warnings list and then the document.
  return text + "]}";
}

}  // namespace nw
