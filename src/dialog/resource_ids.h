/* Identifiers of the dialogs, controls, string, menu command and icon. The resource script and
   the code both include this file, so it holds nothing but #define lines. */
#ifndef NODEWRIGHT_RESOURCE_IDS_H
#define NODEWRIGHT_RESOURCE_IDS_H

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDR_MAINFRAME 128
#define IDM_ABOUTBOX 0x10

#define IDC_SET_MODULE 1013
#define IDC_SEARCH_MODULE 1014
#define IDC_SAVE_PARAMS 1015
#define IDC_MODULE_LIST 1017
#define IDC_RESET_MODULE 1018
#define IDC_STATUS 1036
#define IDC_ADAPTER 1043
#define IDC_LOCAL_PORT 1044
#define IDC_DEVICE_PORT 1045

/* Group boxes and labels: captions only. */
#define IDC_NETWORK_GROUP 1046
#define IDC_LOCAL_PORT_LABEL 1047
#define IDC_DEVICE_PORT_LABEL 1048
#define IDC_ADAPTER_LABEL 1057
#define IDC_MODULE_LIST_GROUP 1058
#define IDC_DOUBLE_CLICK_HINT 1059
#define IDC_OPERATION_GROUP 1060

/* The Parameter form: each field of the field table has a box and a label, numbered by the
   field's place in the table (0 = the name). A template writes NW_FIELD_BOX(n) and
   NW_FIELD_LABEL(n); the names below are for the fields the code speaks of. */
#define NW_FIELD_BOX(n) (1100 + (n))
#define NW_FIELD_LABEL(n) (1200 + (n))
#define IDC_MODULE_NAME NW_FIELD_BOX(0)
#define IDC_WORK_MODE NW_FIELD_BOX(1)
#define IDC_MODULE_IP NW_FIELD_BOX(2)
#define IDC_SUBNET_MASK NW_FIELD_BOX(3)
#define IDC_GATEWAY NW_FIELD_BOX(4)
#define IDC_MODULE_PORT NW_FIELD_BOX(5)
#define IDC_TARGET_IP NW_FIELD_BOX(6)
#define IDC_TARGET_PORT NW_FIELD_BOX(7)
#define IDC_MODULE_NAME_LABEL NW_FIELD_LABEL(0)
#define IDC_WORK_MODE_LABEL NW_FIELD_LABEL(1)
#define IDC_MODULE_IP_LABEL NW_FIELD_LABEL(2)
#define IDC_SUBNET_MASK_LABEL NW_FIELD_LABEL(3)
#define IDC_GATEWAY_LABEL NW_FIELD_LABEL(4)
#define IDC_MODULE_PORT_LABEL NW_FIELD_LABEL(5)
#define IDC_TARGET_IP_LABEL NW_FIELD_LABEL(6)
#define IDC_TARGET_PORT_LABEL NW_FIELD_LABEL(7)

#endif
