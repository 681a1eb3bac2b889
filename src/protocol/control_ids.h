// Identifiers of the main window's controls, shared by the window and the operations.
#pragma once

namespace nw {

enum ControlId : int {
  IDC_WORK_MODE = 1000,
  IDC_MODULE_IP = 1001,
  IDC_SUBNET_MASK = 1002,
  IDC_GATEWAY = 1003,
  IDC_MODULE_PORT = 1004,
  IDC_TARGET_IP = 1005,
  IDC_TARGET_PORT = 1006,
  IDC_SET_MODULE = 1013,
  IDC_SEARCH_MODULE = 1014,
  IDC_SAVE_PARAMS = 1015,
  IDC_MODULE_LIST = 1017,
  IDC_RESET_MODULE = 1018,
  IDC_MODULE_NAME = 1035,
  IDC_STATUS = 1036,
  IDC_ADAPTER = 1043,
  IDC_LOCAL_PORT = 1044,
  IDC_DEVICE_PORT = 1045,
};

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDM_ABOUTBOX = 0x10;

}  // namespace nw
