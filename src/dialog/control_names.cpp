/*
 * Maps a control's name, written the way its resource identifier reads, to the control id. Fixed
 * controls come from a table whose names the macro takes from the identifiers themselves. A name
 * that matches none of them is tried as a field control, and -1 means no match.
 */
#include "control_names.h"

#include <array>
#include <utility>

#include "field_controls.h"
#include "resource_ids.h"

namespace nw {
namespace {

// #id turns the identifier into its own spelling, so each name can never drift from its id.
#define NW_CONTROL(id) \
  std::pair<std::string_view, int> { #id, id }
constexpr std::array kControls = {
    NW_CONTROL(IDC_SET_MODULE),        NW_CONTROL(IDC_SEARCH_MODULE),
    NW_CONTROL(IDC_SAVE_PARAMS),       NW_CONTROL(IDC_MODULE_LIST),
    NW_CONTROL(IDC_RESET_MODULE),      NW_CONTROL(IDC_STATUS),
    NW_CONTROL(IDC_ADAPTER),           NW_CONTROL(IDC_LOCAL_PORT),
    NW_CONTROL(IDC_DEVICE_PORT),       NW_CONTROL(IDC_NETWORK_GROUP),
    NW_CONTROL(IDC_LOCAL_PORT_LABEL),  NW_CONTROL(IDC_DEVICE_PORT_LABEL),
    NW_CONTROL(IDC_ADAPTER_LABEL),     NW_CONTROL(IDC_MODULE_LIST_GROUP),
    NW_CONTROL(IDC_DOUBLE_CLICK_HINT), NW_CONTROL(IDC_OPERATION_GROUP),
};
#undef NW_CONTROL

// "field_<key>" is the field's box and "label_<key>" its label, for every field of the table.
int FieldControlIdByName(std::string_view name) {
  for (const FieldSpec& spec : kModuleFields) {
    // Matches the key at the end, then requires exactly the box or label prefix before it, so a
    // longer or unknown prefix matches nothing.
    if (!name.ends_with(spec.key)) continue;
    const std::string_view prefix = name.substr(0, name.size() - spec.key.size());
    if (prefix == kFieldBoxPrefix) return ControlOf(spec.field).box;
    if (prefix == kFieldLabelPrefix) return ControlOf(spec.field).label;
  }
  return -1;
}

}  // namespace

int ControlIdByName(std::string_view name) {
  for (const auto& [controlName, id] : kControls) {
    if (controlName == name) return id;
  }
  return FieldControlIdByName(name);
}

int FieldBoxId(ModuleField field) { return ControlOf(field).box; }

int FieldLabelId(ModuleField field) { return ControlOf(field).label; }

}  // namespace nw
