/*
 * Compares a search's answers with the previous round by MAC, using maps of pointers into both
 * input vectors.
 */
#include "watch_rounds.h"

#include <map>

namespace nw {

RoundChanges CompareRounds(const std::vector<FoundModule>& previous,
                           const std::vector<FoundModule>& answers) {
  RoundChanges changes;
  std::map<MacAddress, const FoundModule*> now;
  for (const FoundModule& m : answers) {
    // A repeated MAC fails emplace, so present keeps only its first answer; answers A1, B, A2 give
    // present A1, B.
    if (now.emplace(m.mac, &m).second) changes.present.push_back(m);
  }
  std::map<MacAddress, const FoundModule*> before;
  for (const FoundModule& m : previous) before.emplace(m.mac, &m);
  for (const FoundModule& m : changes.present) {
    const auto was = before.find(m.mac);
    if (was == before.end()) {
      changes.appeared.push_back(m);
    } else if (!(*was->second == m)) {
      changes.changed.push_back({*was->second, m});
    }
  }
  for (const FoundModule& m : previous) {
    if (now.find(m.mac) == now.end()) changes.disappeared.push_back(m);
  }
  return changes;
}

}  // namespace nw
