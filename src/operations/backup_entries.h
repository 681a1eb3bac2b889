// What a backup keeps of a module it read.
#pragma once

#include <optional>
#include <vector>

#include "apply_plan.h"
#include "protocol/codepage.h"
#include "search.h"

namespace nw {

struct BackupEntry {
  PlanEntry entry;
  bool nameLeftOut = false;  // the name is not text in the code page: restoring keeps it as found
};

// The entry that restores a module read completely (`report.before`): every field, except a name
// the code page cannot give back as the same bytes and a work-mode byte outside 0-3. Nothing for
// a module that was not read.
std::optional<BackupEntry> BackupEntryOf(const ModuleReport& report, CodePage page);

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
