// What a backup keeps of a module it read.
#pragma once

#include <optional>
#include <vector>

#include "apply_plan.h"
#include "protocol/codepage.h"
#include "search.h"

namespace nw {

struct BackupEntry {
  PlanEntry entry;  // the MAC and the whole block read; no edits
  // Fields that only the block can give back: a name whose bytes the code page cannot show as
  // text that converts back to them, a work-mode byte outside 0-3. Their readable cells stay
  // empty; the block restores them.
  std::vector<PlanField> blockOnly;
};

// The entry that restores every byte of a module read completely (`report.before`). Nothing for
// a module that was not read.
std::optional<BackupEntry> BackupEntryOf(const ModuleReport& report, CodePage page);

// Whether the name bytes read back as the same bytes through text in the code page.
bool NameIsText(const std::string& nameBytes, CodePage page);

// A state a backup records that a plan written by hand could not give (two modules with one IP,
// a mask with a gap, an IP no module should have): restoring puts it back, with a warning.
struct RecordedWarning {
  MacAddress mac{};
  PlanProblem problem;
  std::optional<MacAddress> other;  // the module it shares its IP with
};
std::vector<RecordedWarning> RecordedWarnings(const std::vector<PlanEntry>& entries);

// A MAC that answered a search with different answers: two modules, which a write would both
// reach. A backup leaves it out and names it.
struct SharedMac {
  MacAddress mac{};
  std::vector<FoundModule> answers;  // every different answer, in arrival order
};

// The MACs found once each, in arrival order, and the MACs found with different answers (in MAC
// order). A MAC that answered twice alike is found once.
struct FoundOnce {
  std::vector<MacAddress> single;
  std::vector<SharedMac> shared;
};
FoundOnce SortOutMacs(const std::vector<FoundModule>& modules);

}  // namespace nw
