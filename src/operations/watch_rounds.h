// A watch compares each search with the one before it, module by module (by MAC).
#pragma once

#include <vector>

#include "search.h"

namespace nw {

struct ModuleChange {
  FoundModule before;
  FoundModule after;
  bool operator==(const ModuleChange&) const = default;
};

struct RoundChanges {
  std::vector<FoundModule> appeared;     // MACs not found in the round before
  std::vector<FoundModule> disappeared;  // MACs of the round before that did not answer
  std::vector<ModuleChange> changed;     // same MAC, another IP or name
  std::vector<FoundModule> present;      // every MAC that answered, once (its first answer)
};

// `previous` holds each MAC once; `answers` is a search's answers in arrival order. Appeared and
// present follow the arrival order, disappeared the order of `previous`.
RoundChanges CompareRounds(const std::vector<FoundModule>& previous,
                           const std::vector<FoundModule>& answers);

}  // namespace nw
