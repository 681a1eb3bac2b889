// Changes to a module's configuration, field by field. What is not given keeps the bytes the
// module holds, whatever they are (a mode byte outside 0-3, name bytes the code page cannot show).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/packet.h"

namespace nw {

struct ConfigChanges {
  std::optional<std::string> name{};  // module bytes, at most 21
  std::optional<int> mode{};          // 0-3
  std::optional<std::uint32_t> ip{};
  std::optional<std::uint32_t> mask{};
  std::optional<std::uint32_t> gateway{};
  std::optional<std::uint16_t> port{};
  std::optional<std::uint32_t> targetIp{};
  std::optional<std::uint16_t> targetPort{};
  bool operator==(const ConfigChanges&) const = default;
};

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
