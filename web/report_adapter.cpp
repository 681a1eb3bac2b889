/*
 * Turns operation results into the API's JSON documents, reads plan and set bodies into checked
 * plans, and moves parameter blocks to and from backup plans and hex text. The document builders
 * share Ending, which merges the outcome and its status sentence into each document. Plan bodies
 * go through parsing and then CheckPlan, and ReadSetBody reuses that same path.
 */
#include "report_adapter.h"

#include "command_support.h"
#include "dialog/status_text.h"
#include "operations/params_block.h"
#include "plan_file.h"
#include "plan_output.h"

namespace nw::web {
namespace {

// GBK selects the Chinese flag passed to the cli parsers and writers.
bool Chinese(CodePage page) { return page == CodePage::kGbk; }

Json Ending(Operation operation, const Outcome& outcome, bool silence, bool listEmpty) {
  Json document = Json::object();
  // When EndReport gives no report, the status is composed from an empty string.
  const auto report = EndReport(operation, outcome, silence, listEmpty);
  cli::AddEnding(document, {outcome, ComposeStatus(report.value_or(""))});
  return document;
}

// Codes appear in a fixed order: shared_ip, outside_subnet, unreadable_ip.
std::vector<std::string> ConflictCodes(const ModuleConflicts& c) {
  std::vector<std::string> codes;
  if (c.sharedWith > 0) codes.emplace_back("shared_ip");
  if (c.outsideSubnet) codes.emplace_back("outside_subnet");
  if (c.unreadableIp) codes.emplace_back("unreadable_ip");
  return codes;
}

}  // namespace

Json SearchRowJson(const FoundModule& m, CodePage page) {
  // Name and address are module bytes in the given code page, converted to UTF-8 for JSON.
  return {{"name", ModuleBytesToUtf8(m.name, page)},
          {"ip", ModuleBytesToUtf8(m.ip, page)},
          {"mac", FormatMacText(m.mac)}};
}

std::optional<Json> WarningJson(const FoundModule& m, const ModuleConflicts& c, CodePage page) {
  if (!c.Any()) return std::nullopt;
  return Json{{"mac", FormatMacText(m.mac)},
              {"ip", ModuleBytesToUtf8(m.ip, page)},
              {"flags", ConflictCodes(c)}};
}

// One row per module. Warnings come only from modules that have a conflicts entry with any
// conflict.
Json SearchDocument(const SearchEnd& end, CodePage page) {
  Json modules = Json::array();
  Json warnings = Json::array();
  for (std::size_t i = 0; i < end.modules.size(); ++i) {
    modules.push_back(SearchRowJson(end.modules[i], page));
    if (i < end.conflicts.size()) {
      if (auto w = WarningJson(end.modules[i], end.conflicts[i], page)) warnings.push_back(*w);
    }
  }
  Json document = {{"modules", std::move(modules)}};
  // Search passes silence as true. The ending's members are merged in, and warnings is set after
  // the merge.
  document.update(Ending(Operation::kSearch, end.outcome, true, end.modules.empty()));
  document["warnings"] = std::move(warnings);
  return document;
}

Json ReadDocument(const ReadResult& r) {
  // A no-answer read is passed with silence set. The module appears only for a completed read that
  // has a config.
  Json document =
      Ending(Operation::kRead, r.outcome, r.outcome.code == OutcomeCode::kNoAnswer, false);
  if (r.outcome.code == OutcomeCode::kCompleted && r.config) {
    document["module"] = cli::ModuleJson(r.config->params);
  }
  return document;
}

Json ResetDocument(const ResetResult& r) {
  // Silence is set for a completed but unconfirmed reset, and confirmed appears only on completed
  // resets.
  Json document = Ending(Operation::kReset, r.outcome,
                         r.outcome.code == OutcomeCode::kCompleted && !r.confirmed, false);
  if (r.outcome.code == OutcomeCode::kCompleted) document["confirmed"] = r.confirmed;
  return document;
}

Json ModuleReportJson(const ModuleReport& r, CodePage page) {
  return cli::ReportJson(r, Chinese(page));
}

Json ApplyDocument(const ApplyResult& result, bool dryRun, bool reset, CodePage page) {
  Json modules = Json::array();
  // Counts modules per outcome code, and failed counts those IsSuccess rejects.
  std::map<std::string, int> counts;
  int failed = 0;
  for (const ModuleReport& r : result.modules) {
    modules.push_back(ModuleReportJson(r, page));
    ++counts[ApplyOutcomeCode(r.outcome)];
    if (!IsSuccess(r.outcome)) ++failed;
  }
  Json outcomes = Json::object();
  for (const auto& [code, n] : counts) outcomes[code] = n;
  // outcome is ok only when no module failed, so an empty module list is ok with failed 0.
  // Example: three modules of which one fails give modules 3, failed 1 and outcome failed.
  Json document = {
      {"dry_run", dryRun},
      {"reset", reset},
      {"modules", std::move(modules)},
      {"summary", {{"modules", result.modules.size()}, {"outcomes", outcomes}, {"failed", failed}}},
      {"outcome", failed == 0 ? "ok" : "failed"}};
  // error is present only for a nonzero socket error.
  if (result.socketError != 0) document["error"] = result.socketError;
  return document;
}

PlanBody ReadPlanBody(const std::string& body, const std::string& contentType, CodePage page) {
  PlanBody out;
  // A content type containing csv forces CSV. Otherwise the format is chosen from the body itself.
  const bool csv = contentType.find("csv") != std::string::npos;
  const cli::PlanFormat format = csv ? cli::PlanFormat::kCsv : cli::FormatForReading("plan", body);
  cli::PlanFileContents contents = cli::ParsePlan(body, format, Chinese(page));
  for (const cli::PlanFileError& e : contents.errors) {
    out.errors.push_back({{"line", e.line}, {"message", e.message}});
  }
  // Parse errors are returned alone, and CheckPlan runs only on a plan that parsed without errors.
  if (!contents.errors.empty()) return out;
  for (const PlanProblem& p : CheckPlan(contents.plan)) {
    out.errors.push_back({{"line", p.line}, {"message", cli::DescribeProblem(p)}});
  }
  // plan is set only when neither step reported an error, so callers test plan.
  if (out.errors.empty()) out.plan = std::move(contents.plan);
  return out;
}

PlanBody ReadSetBody(const std::string& body, const MacAddress& mac, CodePage page) {
  auto object = Json::parse(body, nullptr, false);
  if (!object.is_object() || object.contains("mac")) {
    PlanBody out;
    out.errors.push_back({{"line", 0}, {"message", "the body is an object of plan keys"}});
    return out;
  }
  object["mac"] = FormatMacText(mac);
  // Wrapped as a one-entry JSON array and sent through ReadPlanBody, so a set is checked like an
  // uploaded plan.
  return ReadPlanBody(Json::array({object}).dump(), "application/json", page);
}

std::string BackupText(const ApplyResult& reads, bool csv, CodePage page) {
  std::vector<PlanEntry> entries;
  for (const ModuleReport& r : reads.modules) {
    // Modules whose block was not read are left out.
    if (!r.before) continue;
    const ModuleParams p = DecodeBlock(*r.before);
    PlanEntry e;
    e.mac = r.mac;
    // The name is kept only if converting it to UTF-8 and back gives the same bytes. Otherwise the
    // entry has no name.
    const auto roundTrip = Utf8ToModuleBytes(ModuleBytesToUtf8(p.name, page), page);
    if (roundTrip && *roundTrip == p.name) e.name = p.name;
    // A mode is kept only for mode bytes 0 to 3.
    if (WorkModeByte(*r.before) <= 3) e.mode = WorkModeByte(*r.before);
    e.ip = p.moduleIp;
    e.mask = p.subnetMask;
    e.gateway = p.gateway;
    // Ports are narrowed to 16 bits.
    e.port = static_cast<std::uint16_t>(p.modulePort);
    e.targetIp = p.targetIp;
    e.targetPort = static_cast<std::uint16_t>(p.targetPort);
    entries.push_back(e);
  }
  return cli::WritePlan(entries, csv ? cli::PlanFormat::kCsv : cli::PlanFormat::kJson,
                        Chinese(page));
}

Plan RestorePlan(const MacAddress& mac, const ParamsBlock& before) {
  const ModuleParams p = DecodeBlock(before);
  PlanEntry e;
  e.mac = mac;
  // Unlike BackupText, the name bytes are copied without the UTF-8 round-trip check.
  e.name = p.name;
  if (WorkModeByte(before) <= 3) e.mode = WorkModeByte(before);
  e.ip = p.moduleIp;
  e.mask = p.subnetMask;
  e.gateway = p.gateway;
  e.port = static_cast<std::uint16_t>(p.modulePort);
  e.targetIp = p.targetIp;
  e.targetPort = static_cast<std::uint16_t>(p.targetPort);
  Plan plan;
  plan.entries.push_back(e);
  return plan;
}

std::string BlockHex(const ParamsBlock& block) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // Two lowercase digits per byte, high nibble first: 0xA5 gives "a5", so the text is twice the
  // block's length.
  for (std::uint8_t b : block) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

std::optional<ParamsBlock> BlockFromHex(const std::string& hex) {
  // Exactly two characters per byte of the block are needed, and any other length is refused.
  if (hex.size() != kParamsSize * 2) return std::nullopt;
  ParamsBlock block{};
  for (std::size_t i = 0; i < kParamsSize; ++i) {
    const int hi = HexDigitValue(hex[2 * i]);
    const int lo = HexDigitValue(hex[2 * i + 1]);
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Both characters are checked before block[i] is set, so hi and lo are combined only for two
    // hex digits.
    if (!isHex(hex[2 * i]) || !isHex(hex[2 * i + 1])) return std::nullopt;
    block[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return block;
}

}  // namespace nw::web
