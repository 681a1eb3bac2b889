// The session's results as JSON and CSV, once for every front end: the command line prints these
// documents, the web page serves them. Keys are stable; every "outcome" is a name from the one
// vocabulary (operations/outcome.h). Sentences ("status") are the caller's, already composed.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "operations/segment_session.h"
#include "protocol/codepage.h"

namespace nw {

using Json = nlohmann::ordered_json;

// One line of JSON; bytes that are not UTF-8 become U+FFFD.
std::string JsonLine(const Json& document);

// "status" (the sentence), "outcome" and "error" (the platform's number) where one applies.
void AddEnding(Json& document, const Outcome& outcome, const std::string& status);

// {"status", "outcome"(, "error")}: the document of an operation with nothing more to say.
Json EndingJson(const Outcome& outcome, const std::string& status);
// `get`: the ending, and "module" (ModuleConfigJson) once a configuration was read.
Json ReadJson(const ReadReport& report, const std::string& status, CodePage page);
// `reset`: the ending, and "confirmed" once it completed.
Json ResetJson(const ResetReport& report, const std::string& status);

// {"adapters": ["1.lo (127.0.0.1)", ...]}
Json AdaptersJson(const std::vector<std::string>& entries);

// A found module: {"name", "ip", "mac"}.
Json FoundModuleJson(const FoundModule& module, CodePage page);
// The stable names of a module's conflicts: shared_ip, outside_subnet, unreadable_ip,
// shared_mac.
std::vector<std::string> ConflictCodes(const ModuleConflicts& conflicts);
// {"mac", "ip", "flags": [...]}
Json WarningJson(const FoundModule& module, const ModuleConflicts& conflicts, CodePage page);

// A configuration as read: name, mode, mode_index, ip, mask, gateway, port, target_ip,
// target_port.
Json ModuleConfigJson(const ModuleParams& params, CodePage page);

// A field's label as the window shows it ("Module IP:"), in English and in Simplified Chinese.
struct FieldLabelTexts {
  std::string english;
  std::string chinese;
};
// The field table, for a form built from it: {"fields": [{"key", "kind" (text, work_mode, ipv4,
// port), "size" (its bytes in the block), "label": {"en", "zh"}, and for a work mode "modes" (the
// names ModuleConfigJson writes, by index)}, ...]} in table order. Labels come from the caller.
Json FieldsJson(const std::function<FieldLabelTexts(ModuleField)>& labelOf);

// The JSON object of one module of a plan run.
Json ApplyModuleJson(const ModuleReport& report, CodePage page);
// {"modules", "outcomes": {name: count}, "failed", "requests", "retries", "seconds"}
Json ApplySummaryJson(const ApplyReport& report);
// The whole document of `apply`: plan, dry_run, reset, modules, summary, outcome (and error).
Json ApplyJson(const std::string& planName, const ApplyOptions& options, const ApplyReport& report,
               CodePage page);
// The outcome name a backup gives one module: "read", or why it was not.
std::string_view BackupModuleOutcome(const ModuleReport& report);
// The addresses a shared MAC answered from: "192.168.1.101 and 192.168.1.102".
std::string SharedMacAddresses(const SharedMac& shared);
// Why a backup notes a field kept by its block only (BackupEntry::blockOnly).
std::string BlockOnlyText(PlanField field, CodePage page);
// A state a backup recorded that a hand-written plan could not give.
std::string RecordedWarningText(const RecordedWarning& warning);
// The whole document of `backup`: file, modules ({mac, outcome}), written, warnings ({mac,
// detail}), outcome.
Json BackupJson(const std::string& fileName, const BackupReport& report, std::size_t written,
                bool complete);

// One round of a watch: number, outcome, appeared, disappeared, changed ({mac, from, to}),
// present.
Json WatchRoundJson(const WatchRound& round, CodePage page);

// The search as one CSV table: "mac,name,ip,warnings" and a row per module.
std::string SearchCsvHeader();
std::string SearchCsvRow(const FoundModule& module, const ModuleConflicts& conflicts,
                         CodePage page);

// The search's document written piece by piece, so that no row has to be kept:
// {"modules":[...],"status":...,"outcome":...,("error":...,)"warnings":[...]}.
class SearchJsonWriter {
 public:
  // The text of one more row (the document's opening included for the first).
  std::string Row(const FoundModule& module, CodePage page);
  // The same text added to the end of `out`.
  void AppendRow(std::string& out, const FoundModule& module, CodePage page);
  // The rest of the document; `warned` are the modules with a conflict, in order.
  std::string End(const Outcome& outcome, const std::string& status,
                  const std::vector<std::pair<FoundModule, ModuleConflicts>>& warned,
                  CodePage page);

 private:
  bool opened_ = false;
};

}  // namespace nw
