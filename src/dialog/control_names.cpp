#include "control_names.h"

#include <array>
#include <utility>

#include "resource_ids.h"

namespace nw {
namespace {

#define NW_CONTROL(id) \
  std::pair<std::string_view, int> { #id, id }
constexpr std::array kControls = {
    NW_CONTROL(IDC_WORK_MODE),         NW_CONTROL(IDC_MODULE_IP),
    NW_CONTROL(IDC_SUBNET_MASK),       NW_CONTROL(IDC_GATEWAY),
    NW_CONTROL(IDC_MODULE_PORT),       NW_CONTROL(IDC_TARGET_IP),
    NW_CONTROL(IDC_TARGET_PORT),       NW_CONTROL(IDC_SET_MODULE),
    NW_CONTROL(IDC_SEARCH_MODULE),     NW_CONTROL(IDC_SAVE_PARAMS),
    NW_CONTROL(IDC_MODULE_LIST),       NW_CONTROL(IDC_RESET_MODULE),
    NW_CONTROL(IDC_MODULE_NAME),       NW_CONTROL(IDC_STATUS),
    NW_CONTROL(IDC_ADAPTER),           NW_CONTROL(IDC_LOCAL_PORT),
    NW_CONTROL(IDC_DEVICE_PORT),       NW_CONTROL(IDC_NETWORK_GROUP),
    NW_CONTROL(IDC_LOCAL_PORT_LABEL),  NW_CONTROL(IDC_DEVICE_PORT_LABEL),
    NW_CONTROL(IDC_MODULE_NAME_LABEL), NW_CONTROL(IDC_WORK_MODE_LABEL),
    NW_CONTROL(IDC_MODULE_IP_LABEL),   NW_CONTROL(IDC_SUBNET_MASK_LABEL),
    NW_CONTROL(IDC_GATEWAY_LABEL),     NW_CONTROL(IDC_MODULE_PORT_LABEL),
    NW_CONTROL(IDC_TARGET_IP_LABEL),   NW_CONTROL(IDC_TARGET_PORT_LABEL),
    NW_CONTROL(IDC_ADAPTER_LABEL),     NW_CONTROL(IDC_MODULE_LIST_GROUP),
    NW_CONTROL(IDC_DOUBLE_CLICK_HINT), NW_CONTROL(IDC_OPERATION_GROUP),
};
#undef NW_CONTROL

}  // namespace

int ControlIdByName(std::string_view name) {
  for (const auto& [controlName, id] : kControls) {
    if (controlName == name) return id;
  }
  return -1;
}

}  // namespace nw
