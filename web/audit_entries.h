// The audit entry of one module's write (set, apply, undo): who, which module, the fields from
// -> to, the block read before (what an undo writes back) and how it ended.
#pragma once

#include <string>

#include "audit_log.h"
#include "operations/apply_plan.h"
#include "protocol/codepage.h"
#include "protocol/packet.h"

namespace nw::web {

// Who changed which module, by which operation, and how it ended.
AuditEntry ChangeAuditEntry(const std::string& token, const std::string& operation,
                            const MacAddress& mac, std::string outcome);
// The same for a write, with the fields from -> to and the block read before.
AuditEntry ModuleAuditEntry(const std::string& token, const std::string& operation,
                            const ModuleReport& module, CodePage page);

}  // namespace nw::web
