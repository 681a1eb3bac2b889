// A module's configuration, described once. Each row of NW_MODULE_FIELDS gives a field's
// enumerator, its member in ModuleParams and ConfigChanges, its key in plans, JSON, CSV and the
// output, its key in the settings file and the default a missing key reads as, where it lies in
// the 42-byte parameter block and what kind of value it holds. The codec, the changes, the plan
// readers and writers, the JSON, the command line's options and lines, the settings file, the
// form and the labels all follow this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// X(enumerator, member, key, settings key, settings default, offset, size, kind, English label,
//   Chinese label). The labels are the form's and the command line's (the text catalogue serves
//   them); everything else here is the block's and the files'.
#define NW_MODULE_FIELDS(X)                                                                    \
  X(kName, name, "name", "module_name", "NET MODULE", 0, 21, kText, "Module Name:", "模块名:") \
  X(kMode, mode, "mode", "work_type", "0", 21, 1, kWorkMode, "Work Mode:", "工作模式:")        \
  X(kIp, ip, "ip", "module_ip", "192.168.1.1", 22, 4, kIpv4, "Module IP:", "模块IP:")          \
  X(kMask, mask, "mask", "mask", "255.255.255.0", 26, 4, kIpv4, "Subnet Mask:", "子网掩码:")   \
  X(kGateway, gateway, "gateway", "getway", "192.168.1.2", 30, 4, kIpv4,                       \
    "Def Gateway:", "默认网关:")                                                               \
  X(kPort, port, "port", "module_port", "1124", 34, 2, kPort, "Module Port:", "模块端口:")     \
  X(kTargetIp, targetIp, "target_ip", "dest_ip", "192.168.1.3", 36, 4, kIpv4,                  \
    "Target IP:", "目的IP:")                                                                   \
  X(kTargetPort, targetPort, "target_port", "dest_port", "1124", 40, 2, kPort,                 \
    "Target Port:", "目的端口:")

namespace nw {

enum class ModuleField : std::uint8_t {
#define NW_FIELD_ENUMERATOR(e, ...) e,
  NW_MODULE_FIELDS(NW_FIELD_ENUMERATOR)
#undef NW_FIELD_ENUMERATOR
};

enum class FieldKind : std::uint8_t {
  kText,      // module-name bytes, NUL-padded
  kWorkMode,  // one byte: 0-3 (TCP_Server, TCP_Client, UDP_Server, UDP_Client)
  kIpv4,      // four bytes, first octet first
  kPort,      // two bytes, low byte first
};

struct FieldSpec {
  ModuleField field;
  std::string_view key;         // plans, JSON, CSV
  std::string_view iniKey;      // the settings file
  std::string_view iniDefault;  // what a missing settings key reads as
  std::size_t at;               // offset within the 42-byte block
  std::size_t size;
  FieldKind kind;
};

inline constexpr std::array kModuleFields = {
#define NW_FIELD_SPEC(e, member, key, iniKey, iniDefault, at, size, kind, ...) \
  FieldSpec{ModuleField::e, key, iniKey, iniDefault, at, size, FieldKind::kind},
    NW_MODULE_FIELDS(NW_FIELD_SPEC)
#undef NW_FIELD_SPEC
};

inline constexpr std::size_t kFieldCount = kModuleFields.size();
// The parameter block: the fields one after the other (42 bytes).
inline constexpr std::size_t kBlockSize = kModuleFields.back().at + kModuleFields.back().size;

// A field's value: the name's bytes, the work mode's index (-1 for none), an address with its
// first octet in the most significant byte, a port (the form may hold more than 16 bits; the low
// 16 travel).
template <FieldKind K>
struct FieldValueOf {
  using type = std::uint32_t;
};
template <>
struct FieldValueOf<FieldKind::kText> {
  using type = std::string;
};
template <>
struct FieldValueOf<FieldKind::kWorkMode> {
  using type = int;
};
template <FieldKind K>
using FieldValue = typename FieldValueOf<K>::type;

// One module configuration, every field given (as the Parameter form holds it).
struct ModuleParams {
#define NW_FIELD_MEMBER(e, member, key, iniKey, iniDefault, at, size, kind, ...) \
  FieldValue<FieldKind::kind> member{}; /* NOLINT(bugprone-macro-parentheses): a name */
  NW_MODULE_FIELDS(NW_FIELD_MEMBER)
#undef NW_FIELD_MEMBER
  bool operator==(const ModuleParams&) const = default;
};

// Changes to a configuration: only the fields given. What is not given keeps the bytes the module
// holds, whatever they are (a mode byte outside 0-3, name bytes the code page cannot show).
struct ConfigChanges {
#define NW_FIELD_CHANGE(e, member, key, iniKey, iniDefault, at, size, kind, ...) \
  std::optional<FieldValue<FieldKind::kind>> member{}; /* NOLINT(bugprone-macro-parentheses) */
  NW_MODULE_FIELDS(NW_FIELD_CHANGE)
#undef NW_FIELD_CHANGE
  bool operator==(const ConfigChanges&) const = default;
};

constexpr const FieldSpec& SpecOf(ModuleField field) {
  return kModuleFields[static_cast<std::size_t>(field)];
}

constexpr std::optional<ModuleField> FieldFromKey(std::string_view key) {
  for (const FieldSpec& s : kModuleFields) {
    if (s.key == key) return s.field;
  }
  return std::nullopt;
}

// Calls visit(spec, member) for every field of a ModuleParams or ConfigChanges (const or not), in
// table order; the member is the field's value (or its optional).
template <typename Fields, typename Visit>
void ForEachField(Fields& fields, Visit&& visit) {
#define NW_FIELD_VISIT(e, member, ...) visit(SpecOf(ModuleField::e), fields.member);
  NW_MODULE_FIELDS(NW_FIELD_VISIT)
#undef NW_FIELD_VISIT
}

// Calls visit(spec, a's member, b's member) for every field of two of them side by side.
template <typename A, typename B, typename Visit>
void ForEachFieldOfBoth(A& a, B& b, Visit&& visit) {
#define NW_FIELD_VISIT_BOTH(e, member, ...) visit(SpecOf(ModuleField::e), a.member, b.member);
  NW_MODULE_FIELDS(NW_FIELD_VISIT_BOTH)
#undef NW_FIELD_VISIT_BOTH
}

// Calls visit(spec, member) for one field.
template <typename Fields, typename Visit>
void VisitField(Fields& fields, ModuleField field, Visit&& visit) {
  ForEachField(fields, [&](const FieldSpec& spec, auto& member) {
    if (spec.field == field) visit(spec, member);
  });
}

// A work-mode, address or port field's value as a number (a mode of -1 as 0xFFFFFFFF); 0 for the
// name. And the value set from one.
inline std::uint32_t FieldNumber(const ModuleParams& params, ModuleField field) {
  std::uint32_t number = 0;
  VisitField(params, field, [&number](const FieldSpec&, const auto& value) {
    if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
      number = static_cast<std::uint32_t>(value);
    }
  });
  return number;
}
inline void SetFieldNumber(ModuleParams& params, ModuleField field, std::uint32_t number) {
  VisitField(params, field, [number](const FieldSpec&, auto& value) {
    if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
      value = static_cast<std::decay_t<decltype(value)>>(number);
    }
  });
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
  return next == kBlockSize;
}
static_assert(FieldsFillTheBlock(), "the field table describes the block in order, without gaps");

}  // namespace nw
