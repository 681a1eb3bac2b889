// The Parameter form's controls: each field's box and label, numbered by the field's place in
// the field table, and listed in the order the dialog exchanges them with its members: the
// fields the members hold (the ports, the work mode, the name) from the last to the first, then
// the address boxes, which hold their own values, from the first to the last.
#pragma once

#include <array>
#include <cstddef>

#include "protocol/module_fields.h"
#include "resource_ids.h"

namespace nw {

struct FieldControl {
  ModuleField field;
  int box;
  int label;
};

constexpr FieldControl ControlOf(ModuleField field) {
  const int place = static_cast<int>(field);
  return {field, NW_FIELD_BOX(place), NW_FIELD_LABEL(place)};
}

constexpr std::array<FieldControl, kFieldCount> ExchangeOrder() {
  std::array<FieldControl, kFieldCount> order{};
  std::size_t next = 0;
  for (std::size_t i = kFieldCount; i-- > 0;) {
    if (kModuleFields[i].kind != FieldKind::kIpv4)
      order[next++] = ControlOf(kModuleFields[i].field);
  }
  for (const FieldSpec& spec : kModuleFields) {
    if (spec.kind == FieldKind::kIpv4) order[next++] = ControlOf(spec.field);
  }
  return order;
}

inline constexpr std::array<FieldControl, kFieldCount> kFieldControls = ExchangeOrder();

constexpr FieldKind KindOf(const FieldControl& control) { return SpecOf(control.field).kind; }

// The names the code and the templates use stand for the right fields.
static_assert(ControlOf(ModuleField::kName).box == IDC_MODULE_NAME &&
              ControlOf(ModuleField::kMode).box == IDC_WORK_MODE &&
              ControlOf(ModuleField::kIp).box == IDC_MODULE_IP &&
              ControlOf(ModuleField::kMask).box == IDC_SUBNET_MASK &&
              ControlOf(ModuleField::kGateway).box == IDC_GATEWAY &&
              ControlOf(ModuleField::kPort).box == IDC_MODULE_PORT &&
              ControlOf(ModuleField::kTargetIp).box == IDC_TARGET_IP &&
              ControlOf(ModuleField::kTargetPort).box == IDC_TARGET_PORT);

}  // namespace nw
