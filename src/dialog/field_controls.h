// The Parameter form's controls: each field's box and label, in the order the dialog exchanges
// them with its members (the ports, the work mode, the name; then the address boxes, which hold
// their own values).
#pragma once

#include <array>

#include "protocol/module_fields.h"
#include "resource_ids.h"

namespace nw {

struct FieldControl {
  ModuleField field;
  int box;
  int label;
};

inline constexpr std::array<FieldControl, kFieldCount> kFieldControls = {{
    {ModuleField::kTargetPort, IDC_TARGET_PORT, IDC_TARGET_PORT_LABEL},
    {ModuleField::kPort, IDC_MODULE_PORT, IDC_MODULE_PORT_LABEL},
    {ModuleField::kMode, IDC_WORK_MODE, IDC_WORK_MODE_LABEL},
    {ModuleField::kName, IDC_MODULE_NAME, IDC_MODULE_NAME_LABEL},
    {ModuleField::kIp, IDC_MODULE_IP, IDC_MODULE_IP_LABEL},
    {ModuleField::kMask, IDC_SUBNET_MASK, IDC_SUBNET_MASK_LABEL},
    {ModuleField::kGateway, IDC_GATEWAY, IDC_GATEWAY_LABEL},
    {ModuleField::kTargetIp, IDC_TARGET_IP, IDC_TARGET_IP_LABEL},
}};

constexpr FieldKind KindOf(const FieldControl& control) { return SpecOf(control.field).kind; }

}  // namespace nw
