// Plans and backups written as files (plan_file.h).
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "csv.h"
#include "operations/backup_entries.h"
#include "operations/params_block.h"
#include "plan_file.h"
#include "plan_keys.h"
#include "value_text.h"

namespace nw {
namespace {

using json = nlohmann::ordered_json;

// The values an entry gives as the files write them: its changes, and for a backup's entry every
// other field as its block holds it, where text can show it (BackupEntry::blockOnly).
std::map<PlanField, std::string> ReadableTexts(const PlanEntry& entry, CodePage page) {
  ConfigChanges e = entry.changes;
  if (entry.block) {
    const ModuleParams p = DecodeBlock(*entry.block);
    const std::uint8_t mode = WorkModeByteIn(*entry.block);
    if (!e.name && NameIsText(p.name, page)) e.name = p.name;
    // A mode byte outside 0-3 has no text: the block keeps it.
    if (!e.mode && IsWorkModeIndex(mode)) e.mode = mode;
    ForEachFieldOfBoth(e, p, [](const FieldSpec& spec, auto& value, const auto& recorded) {
      const bool number = spec.kind == FieldKind::kIpv4 || spec.kind == FieldKind::kPort;
      if (number && !value) value = recorded;
    });
  }
  std::map<PlanField, std::string> out;
  ForEachField(e, [&](const FieldSpec& spec, const auto& value) {
    if (!value) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
      out[spec.field] = ModuleBytesToUtf8(*value, page);
    } else {
      out[spec.field] = FieldNumberText(spec.kind, static_cast<std::uint32_t>(*value));
    }
  });
  return out;
}

bool AnyBlock(const std::vector<PlanEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const PlanEntry& e) { return e.block.has_value(); });
}

// A backup (entries with their blocks) gets the block and code_page columns, and its cells are
// made safe for a spreadsheet; a plan without blocks is written as plans always were.
std::string WriteCsvPlan(const std::vector<PlanEntry>& entries, CodePage page) {
  const bool backup = AnyBlock(entries);
  const auto cell = [backup](const std::string& value) {
    return CsvCell(backup ? SpreadsheetSafe(value) : value);
  };
  std::string text = kMacKey;
  for (PlanField f : kPlanFields) text += std::string(",") + PlanFieldKey(f);
  if (backup) text += std::string(",") + kBlockKey + "," + kCodePageKey;
  text += "\n";
  for (const PlanEntry& e : entries) {
    std::map<PlanField, std::string> given = ReadableTexts(e, page);
    text += FormatMacText(e.mac);
    for (PlanField f : kPlanFields) text += "," + cell(given[f]);
    if (backup && e.block) {
      text += "," + FormatBlockHex(*e.block) + "," + std::to_string(CodePageNumber(page));
    } else if (backup) {
      text += ",,";
    }
    text += "\n";
  }
  return text;
}

// One object per line, so an error in a file written here names the module's own line.
std::string WriteJsonPlan(const std::vector<PlanEntry>& entries, CodePage page) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlanEntry& e = entries[i];
    json object = {{kMacKey, FormatMacText(e.mac)}};
    for (auto& [field, value] : ReadableTexts(e, page)) {
      if (SpecOf(field).kind == FieldKind::kPort) {
        object[PlanFieldKey(field)] = std::stoul(value);
      } else {
        object[PlanFieldKey(field)] = value;
      }
    }
    if (e.block) {
      object[kBlockKey] = FormatBlockHex(*e.block);
      object[kCodePageKey] = CodePageNumber(page);
    }
    text +=
        (i == 0 ? "\n  " : ",\n  ") + object.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  text += entries.empty() ? "]\n" : "\n]\n";
  return text;
}

}  // namespace

std::string WritePlan(const std::vector<PlanEntry>& entries, PlanFormat format, CodePage page) {
  return format == PlanFormat::kCsv ? WriteCsvPlan(entries, page) : WriteJsonPlan(entries, page);
}

}  // namespace nw
