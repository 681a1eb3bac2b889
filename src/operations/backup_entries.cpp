#include "backup_entries.h"

#include "params_block.h"

namespace nw {

std::optional<BackupEntry> BackupEntryOf(const ModuleReport& r, CodePage page) {
  if (!r.before) return std::nullopt;
  const ModuleParams p = DecodeBlock(*r.before);
  BackupEntry b;
  PlanEntry& e = b.entry;
  e.mac = r.mac;
  const auto roundTrip = Utf8ToModuleBytes(ModuleBytesToUtf8(p.name, page), page);
  if (roundTrip && *roundTrip == p.name) {
    e.name = p.name;
  } else {
    b.nameLeftOut = true;
  }
  if (WorkModeByte(*r.before) <= 3) e.mode = WorkModeByte(*r.before);
  e.ip = p.moduleIp;
  e.mask = p.subnetMask;
  e.gateway = p.gateway;
  e.port = static_cast<std::uint16_t>(p.modulePort);
  e.targetIp = p.targetIp;
  e.targetPort = static_cast<std::uint16_t>(p.targetPort);
  return b;
}

}  // namespace nw
