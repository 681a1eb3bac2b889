#include "backup_entries.h"

#include <algorithm>
#include <map>

#include "params_block.h"

namespace nw {

std::optional<BackupEntry> BackupEntryOf(const ModuleReport& r, CodePage page) {
  if (!r.before) return std::nullopt;
  const ModuleParams p = DecodeBlock(*r.before);
  BackupEntry b;
  b.entry.mac = r.mac;
  ConfigChanges& e = b.entry.changes;
  const auto roundTrip = Utf8ToModuleBytes(ModuleBytesToUtf8(p.name, page), page);
  if (roundTrip && *roundTrip == p.name) {
    e.name = p.name;
  } else {
    b.nameLeftOut = true;
  }
  if (const std::uint8_t mode = WorkModeByteIn(*r.before); IsWorkModeIndex(mode)) e.mode = mode;
  e.ip = p.moduleIp;
  e.mask = p.subnetMask;
  e.gateway = p.gateway;
  e.port = static_cast<std::uint16_t>(p.modulePort);
  e.targetIp = p.targetIp;
  e.targetPort = static_cast<std::uint16_t>(p.targetPort);
  return b;
}

FoundOnce SortOutMacs(const std::vector<FoundModule>& modules) {
  std::map<MacAddress, std::vector<FoundModule>> seen;
  std::vector<MacAddress> order;
  for (const FoundModule& m : modules) {
    std::vector<FoundModule>& answers = seen[m.mac];
    if (answers.empty()) order.push_back(m.mac);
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
