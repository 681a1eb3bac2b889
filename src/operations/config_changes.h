// Changes to a module's configuration (ConfigChanges, in the field table), worked on a block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/packet.h"

namespace nw {

// Whether the changes give this field.
bool GivesField(const ConfigChanges& changes, ModuleField field);
// A given number (work mode, address or port) of the field; nothing for the name or a field not
// given.
std::optional<std::uint32_t> GivenNumber(const ConfigChanges& changes, ModuleField field);

// The changes of one field only; and the changes without that field.
ConfigChanges OnlyField(const ConfigChanges& changes, ModuleField field);
void ClearField(ConfigChanges& changes, ModuleField field);

// Writes the given fields into the block read from the module; the other bytes stay as they are.
// A given name equal to the one the block holds leaves all 21 name bytes as they were.
void ApplyChanges(const ConfigChanges& changes, ParamsBlock& block);

}  // namespace nw
