// Control identifiers by their names, for window views whose toolkit knows controls by name.
#pragma once

#include <string_view>

#include "protocol/module_fields.h"

namespace nw {

// The names of a field's box and label are these prefixes and the field's key ("field_ip").
inline constexpr std::string_view kFieldBoxPrefix = "field_";
inline constexpr std::string_view kFieldLabelPrefix = "label_";

// The identifier of the control called `name` ("IDC_MODULE_LIST", "field_ip"), or -1.
int ControlIdByName(std::string_view name);

// The identifiers of a field's box and label (without the resource header's macros, whose names
// a toolkit's generated code may use for its own members).
int FieldBoxId(ModuleField field);
int FieldLabelId(ModuleField field);

}  // namespace nw
