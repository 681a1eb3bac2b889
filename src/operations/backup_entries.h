// What a backup keeps of a module it read.
#pragma once

#include <optional>

#include "apply_plan.h"
#include "protocol/codepage.h"

namespace nw {

struct BackupEntry {
  PlanEntry entry;
  bool nameLeftOut = false;  // the name is not text in the code page: restoring keeps it as found
};

// The entry that restores a module read completely (`report.before`): every field, except a name
// the code page cannot give back as the same bytes and a work-mode byte outside 0-3. Nothing for
// a module that was not read.
std::optional<BackupEntry> BackupEntryOf(const ModuleReport& report, CodePage page);

}  // namespace nw
