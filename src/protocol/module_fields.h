// A module's configuration, described once: each field's key (in plans, JSON, CSV and the output),
// its key in the settings file, where it lies in the 42-byte parameter block and what kind of
// value it holds. The codec, the plan keys, the changes, the readers and writers of plans and the
// settings keys all follow this table; the form's label of each field is the text catalogue's
// (FieldLabel).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nw {

enum class ModuleField : std::uint8_t {
  kName,
  kMode,
  kIp,
  kMask,
  kGateway,
  kPort,
  kTargetIp,
  kTargetPort,
};

enum class FieldKind : std::uint8_t {
  kText,      // module-name bytes, NUL-padded
  kWorkMode,  // one byte: 0-3 (TCP_Server, TCP_Client, UDP_Server, UDP_Client)
  kIpv4,      // four bytes, first octet first
  kPort,      // two bytes, low byte first
};

struct FieldSpec {
  ModuleField field;
  std::string_view key;     // plans, JSON, CSV
  std::string_view iniKey;  // the settings file
  std::size_t at;           // offset within the 42-byte block
  std::size_t size;
  FieldKind kind;
};

inline constexpr std::array<FieldSpec, 8> kModuleFields = {{
    {ModuleField::kName, "name", "module_name", 0, 21, FieldKind::kText},
    {ModuleField::kMode, "mode", "work_type", 21, 1, FieldKind::kWorkMode},
    {ModuleField::kIp, "ip", "module_ip", 22, 4, FieldKind::kIpv4},
    {ModuleField::kMask, "mask", "mask", 26, 4, FieldKind::kIpv4},
    {ModuleField::kGateway, "gateway", "getway", 30, 4, FieldKind::kIpv4},
    {ModuleField::kPort, "port", "module_port", 34, 2, FieldKind::kPort},
    {ModuleField::kTargetIp, "target_ip", "dest_ip", 36, 4, FieldKind::kIpv4},
    {ModuleField::kTargetPort, "target_port", "dest_port", 40, 2, FieldKind::kPort},
}};

constexpr const FieldSpec& SpecOf(ModuleField field) {
  return kModuleFields[static_cast<std::size_t>(field)];
}

constexpr std::optional<ModuleField> FieldFromKey(std::string_view key) {
  for (const FieldSpec& s : kModuleFields) {
    if (s.key == key) return s.field;
  }
  return std::nullopt;
}

// The table lists the fields in enum order, each right after the one before, filling the block.
constexpr bool FieldsFillTheBlock() {
  std::size_t next = 0;
  for (std::size_t i = 0; i < kModuleFields.size(); ++i) {
    if (static_cast<std::size_t>(kModuleFields[i].field) != i || kModuleFields[i].at != next) {
      return false;
    }
    next += kModuleFields[i].size;
  }
  return next == 42;
}
static_assert(FieldsFillTheBlock(), "the field table describes the 42-byte block in order");

}  // namespace nw
