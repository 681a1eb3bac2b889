/*
 * Builds audit entries for module writes. ChangeAuditEntry fills who, the operation, the MAC text
 * and the outcome; ModuleAuditEntry adds the per-field changes and the hex of the block read
 * before.
 */
#include "audit_entries.h"

#include "protocol/packet.h"
#include "report/result_json.h"
#include "request_bodies.h"

namespace nw::web {

AuditEntry ChangeAuditEntry(const std::string& token, const std::string& operation,
                            const MacAddress& mac, std::string outcome) {
  AuditEntry entry;
  entry.token = token;
  entry.operation = operation;
  entry.module = FormatMacText(mac);
  entry.outcome = std::move(outcome);
  return entry;
}

AuditEntry ModuleAuditEntry(const std::string& token, const std::string& operation,
                            const ModuleReport& module, CodePage page) {
  AuditEntry entry =
      ChangeAuditEntry(token, operation, module.mac, ApplyOutcomeCode(module.outcome));
  // Only the "changes" member of the module JSON is kept.
  entry.changes = ApplyModuleJson(module, page)["changes"];
  if (module.before) entry.before = BlockHex(*module.before);
  return entry;
}

}  // namespace nw::web
