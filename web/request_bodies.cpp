/*
 * Turns API request bodies into checked plans, and parameter blocks into hex text and back.
 * ReadSetBody wraps one object of plan keys, plus the mac taken from the path, into a one-element
 * JSON array and hands it to ReadPlanBody. ReadPlanBody parses the body with the plan file reader
 * and runs the plan checks only on a body that parsed, so every problem reaches the client as a
 * {line, message} pair. RestorePlan builds a one-entry plan from a module's earlier block for
 * undo, and BlockHex and BlockFromHex carry that block as text.
 */
#include "request_bodies.h"

#include <cctype>

#include "operations/backup_entries.h"
#include "operations/params_block.h"
#include "report/plan_file.h"

namespace nw::web {

using Json = nlohmann::ordered_json;

PlanBody ReadPlanBody(const std::string& body, const std::string& contentType, CodePage page) {
  PlanBody out;
  // A content type that contains "csv" forces CSV; any other type leaves the choice to
  // FormatForReading, which looks at the body itself.
  const bool csv = contentType.find("csv") != std::string::npos;
  const PlanFormat format = csv ? PlanFormat::kCsv : FormatForReading("plan", body);
  PlanFileContents contents = ParsePlan(body, format, page);
  for (const PlanFileError& e : contents.errors) {
    out.errors.push_back({{"line", e.line}, {"message", e.message}});
  }
  // CheckPlan runs only on a plan that parsed without errors, so in that case the client sees the
  // parse errors alone.
  if (!contents.errors.empty()) return out;
  for (const PlanProblem& p : CheckPlan(contents.plan)) {
    out.errors.push_back({{"line", p.line}, {"message", DescribeProblem(p)}});
  }
  // plan is set only when neither step reported anything, so callers test plan rather than
  // counting errors.
  if (out.errors.empty()) out.plan = std::move(contents.plan);
  return out;
}

PlanBody ReadSetBody(const std::string& body, const MacAddress& mac, CodePage page) {
  // With exceptions off, bad JSON parses to a discarded value, which is not an object and so takes
  // the error branch below.
  auto object = Json::parse(body, nullptr, false);
  // A body that names its own mac is refused, because the mac comes from the path; the error
  // carries 0 as its line since it belongs to no plan row.
  if (!object.is_object() || object.contains("mac")) {
    PlanBody out;
    out.errors.push_back({{"line", 0}, {"message", "the body is an object of plan keys"}});
    return out;
  }
  object["mac"] = FormatMacText(mac);
  // The object becomes a one-element array, the same shape as a JSON plan body, so it goes through
  // the same reading and checking.
  return ReadPlanBody(Json::array({object}).dump(), "application/json", page);
}

Plan RestorePlan(const MacAddress& mac, const ParamsBlock& before, CodePage page) {
  ModuleReport read;
  read.mac = mac;
  read.before = before;
  Plan plan;
  // When BackupEntryOf gives nothing, the plan is returned with no entries.
  if (std::optional<BackupEntry> entry = BackupEntryOf(read, page)) {
    // In memory the name needs no text form: its bytes go back whatever the code page.
    entry->entry.changes.name = DecodeBlock(before).name;
    plan.entries.push_back(entry->entry);
  }
  return plan;
}

// Each byte becomes two lower-case digits, high nibble first: 0x3A gives "3a".
std::string BlockHex(const ParamsBlock& block) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : block) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

std::optional<ParamsBlock> BlockFromHex(const std::string& hex) {
  // Only a text of exactly twice kParamsSize characters is taken; any other length, or any
  // character that is not a hex digit, gives nothing rather than a partly filled block.
  if (hex.size() != kParamsSize * 2) return std::nullopt;
  const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  ParamsBlock block{};
  for (std::size_t i = 0; i < kParamsSize; ++i) {
    if (!isHex(hex[2 * i]) || !isHex(hex[2 * i + 1])) return std::nullopt;
    // The high digit times 16 plus the low digit: "3a" gives 3 * 16 + 10 = 58.
    block[i] =
        static_cast<std::uint8_t>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
  }
  return block;
}

}  // namespace nw::web
