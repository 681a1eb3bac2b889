#include "backup_entries.h"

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

}  // namespace nw
