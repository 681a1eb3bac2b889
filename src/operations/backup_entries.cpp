/*
 * Builds what a backup keeps from modules and searches. That is an entry holding the whole block
 * read, with the fields that only raw bytes can restore marked. It also gives plan warnings keyed
 * by MAC instead of line, and a split of search answers into MACs seen once and MACs that answered
 * differently.
 */
#include "backup_entries.h"

#include <algorithm>
#include <map>

#include "params_block.h"

namespace nw {

bool NameIsText(const std::string& name, CodePage page) {
  // The name is text only when its bytes go to UTF-8 and back, the way back succeeds, and the
  // result equals the original bytes.
  const auto roundTrip = Utf8ToModuleBytes(ModuleBytesToUtf8(name, page), page);
  return roundTrip && *roundTrip == name;
}

std::optional<BackupEntry> BackupEntryOf(const ModuleReport& r, CodePage page) {
  if (!r.before) return std::nullopt;
  BackupEntry b;
  b.entry.mac = r.mac;
  b.entry.block = *r.before;
  if (!NameIsText(DecodeBlock(*r.before).name, page)) b.blockOnly.push_back(PlanField::kName);
  if (!IsWorkModeIndex(WorkModeByteIn(*r.before))) b.blockOnly.push_back(PlanField::kMode);
  return b;
}

std::vector<RecordedWarning> RecordedWarnings(const std::vector<PlanEntry>& entries) {
  Plan plan;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    plan.entries.push_back(entries[i]);
    plan.entries.back().line = static_cast<int>(i) + 1;  // the index, to find the MAC again
  }
  std::vector<RecordedWarning> warnings;
  for (const PlanProblem& p : PlanWarnings(plan)) {
    RecordedWarning w{entries.at(static_cast<std::size_t>(p.line) - 1).mac, p, std::nullopt};
    if (p.otherLine > 0) w.other = entries.at(static_cast<std::size_t>(p.otherLine) - 1).mac;
    w.problem.line = w.problem.otherLine = 0;  // a backup names modules by their MACs
    warnings.push_back(w);
  }
  return warnings;
}

FoundOnce SortOutMacs(const std::vector<FoundModule>& modules) {
  std::map<MacAddress, std::vector<FoundModule>> seen;
  std::vector<MacAddress> order;
  for (const FoundModule& m : modules) {
    std::vector<FoundModule>& answers = seen[m.mac];
    if (answers.empty()) order.push_back(m.mac);
    // An answer identical to one already kept from this MAC is dropped, so a MAC that merely
    // repeated itself still counts as single.
    if (std::find(answers.begin(), answers.end(), m) == answers.end()) answers.push_back(m);
  }
  FoundOnce out;
  for (const MacAddress& mac : order) {
    if (seen[mac].size() == 1) out.single.push_back(mac);
  }
  for (auto& [mac, answers] : seen) {
    if (answers.size() > 1) out.shared.push_back({mac, std::move(answers)});
  }
  return out;
}

}  // namespace nw
