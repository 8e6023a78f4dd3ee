// Resource numbers of the Windows window program: its dialogs, their
// controls, the strings, the icon and the system menu's About command. Read
// by the resource compiler and by the C++ code alike, so only #define lines.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_MAIN 102
#define IDD_SETTINGS_PAGE 129
#define IDD_IMPORT_PAGE 130
#define IDD_PRODUCTION_PAGE 131

// Strings, icon, system menu.
#define IDS_ABOUTBOX 101
#define IDR_MAINFRAME 128
#define IDM_ABOUTBOX 0x0010

// Main window.
#define IDC_TAB 1000
#define IDC_HELP_BUTTON 1001

// Settings page (常规设置).
#define IDC_PORT_LIST 1001
#define IDC_OPEN_PORT 1002
#define IDC_SET 1015
#define IDC_LOG_PANE 1016
#define IDC_CHANNEL 1023
#define IDC_SCENE 1024
#define IDC_BG_SUPPRESS 1025
#define IDC_REFRESH 1026
#define IDC_PASSWORD 1028
#define IDC_BRAND 1029
#define IDC_ECHO 1030
#define IDC_RETURN_VOLUME 1031
#define IDC_POWER 1032
#define IDC_MODEL 1033
#define IDC_TALLY_TYPE 1034
#define IDC_GPIO 1035
// Beyond the original page: where things stand, reading again, profiles,
// verify after write and how far a dialogue has come.
#define IDC_STATUS 1040
#define IDC_READ 1041
#define IDC_SAVE_PROFILE 1042
#define IDC_LOAD_PROFILE 1043
#define IDC_VERIFY 1044
#define IDC_PROGRESS 1045
// The frames that widen with the window.
#define IDC_CONNECTION_GROUP 1046
#define IDC_SETTINGS_GROUP 1047

// Import page (导入配置); 1016 is its log pane, 1040 and 1045 its status line
// and progress bar as on the settings page.
#define IDC_IMPORT 1020
#define IDC_SCRIPT_PATH 1023
#define IDC_BROWSE_SCRIPT 1026
#define IDC_SCRIPT_GROUP 1048

// Production page (批量配置).
#define IDC_PROD_PORTS 1101
#define IDC_PROD_REFRESH 1102
#define IDC_PROD_PROFILE 1103
#define IDC_PROD_PROFILE_BROWSE 1104
#define IDC_PROD_NO_OVERRIDE 1105
#define IDC_PROD_CHANNEL_RADIO 1106
#define IDC_PROD_CHANNEL_START 1107
#define IDC_PROD_CHANNEL_SPIN 1108
#define IDC_PROD_SKIP 1109
#define IDC_PROD_PLAN_RADIO 1110
#define IDC_PROD_PLAN 1111
#define IDC_PROD_PLAN_BROWSE 1112
#define IDC_PROD_START 1113
#define IDC_PROD_STOP 1114
#define IDC_PROD_SUMMARY 1115
#define IDC_PROD_EXPORT 1116
#define IDC_PROD_RESULTS 1117
#define IDC_PROD_NEXT_CHANNEL 1118
#define IDC_PROD_PORT_PATH 1119
#define IDC_PROD_ADD_PORT 1120

#ifndef IDC_STATIC
#define IDC_STATIC -1
#endif
