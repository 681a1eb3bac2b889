// The 42-byte parameter block as it travels, and a plan entry's changes worked on it byte by byte:
// a field the entry does not give keeps exactly the bytes the module sent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "config_changes.h"
#include "plan.h"
#include "protocol/packet.h"

namespace nw {

// The block's fields as values (the work mode as the module's rule reads it: 3 for 3 and above).
ModuleParams DecodeBlock(const ParamsBlock& block);
// The work-mode byte as the block holds it (any value).
std::uint8_t WorkModeByteIn(const ParamsBlock& block);

// The block with the entry's given fields put in: into the block a backup recorded when the entry
// carries one, else into the block read. A given name equal to the name the block holds leaves
// the 21 name bytes as they were (bytes after its NUL included).
ParamsBlock ApplyEntry(const PlanEntry& entry, const ParamsBlock& read);

// A backup's entry as read from its file: a given value that leaves the recorded block as it is
// was the block's own, not an edit, and is dropped; what stays in `changes` is what a person
// changed. An entry without a block is left as it is.
void KeepOnlyEdits(PlanEntry& entry);

// The fields whose bytes differ, in block order.
std::vector<PlanField> ChangedFields(const ParamsBlock& before, const ParamsBlock& after);

}  // namespace nw
