/*
 * Reaches each field of ConfigChanges through VisitField and ForEachField, which hand a generic
 * lambda the field's spec and its optional value. One body therefore serves the string name and
 * the numeric fields alike.
 */
#include "config_changes.h"

#include <type_traits>

#include "protocol/field_bytes.h"

namespace nw {

bool GivesField(const ConfigChanges& c, ModuleField field) {
  bool given = false;
  VisitField(c, field, [&](const FieldSpec&, const auto& value) { given = value.has_value(); });
  return given;
}

std::optional<std::uint32_t> GivenNumber(const ConfigChanges& c, ModuleField field) {
  std::optional<std::uint32_t> number;
  VisitField(c, field, [&](const FieldSpec&, const auto& value) {
    using Value = typename std::decay_t<decltype(value)>::value_type;
    // The name's value type is std::string, so it is skipped at compile time and yields no number.
    if constexpr (!std::is_same_v<Value, std::string>) {
      if (value) number = static_cast<std::uint32_t>(*value);
    }
  });
  return number;
}

void ClearField(ConfigChanges& c, ModuleField field) {
  VisitField(c, field, [](const FieldSpec&, auto& value) { value.reset(); });
}

ConfigChanges OnlyField(const ConfigChanges& c, ModuleField field) {
  ConfigChanges only = c;
  ForEachField(only, [field](const FieldSpec& spec, auto& value) {
    // Starts from a full copy and resets every field but the chosen one.
    if (spec.field != field) value.reset();
  });
  return only;
}

void ApplyChanges(const ConfigChanges& c, ParamsBlock& b) {
  ForEachField(c, [&b](const FieldSpec& spec, const auto& value) {
    if (!value) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
      // The same name again keeps every byte of the field, those after its NUL too.
      if (*value == ReadFieldText(b.data(), spec)) return;
    }
    WriteFieldValue(b.data(), spec, *value);
  });
}

}  // namespace nw
