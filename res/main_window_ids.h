// Ids of the main window (template 1114): its controls and its timer.
// Only the main window's code and its adapters use these.
#pragma once

#define IDD_MAIN 1114
#define IDC_LOGIN 1115
#define IDC_LOGOUT 1116
#define IDC_LOGIN_HEADER 1117
#define IDC_PRODUCT_LIST 1118
#define IDC_PICTURE 1119
#define IDC_PRODUCT_INFO 1120
#define IDC_OWNED_FRAME 1121
#define IDC_MANAGE_CAPTION 1110
#define IDC_PROGRESS_BAR 1122
#define IDC_PROGRESS_TEXT 1123
#define IDC_FILE_STATUS 1124
#define IDC_FILE_STATUS_MULTI 1154
#define IDC_FILE_BOX 1153
#define IDC_DOWNLOAD 1125
#define IDC_CANCEL_DOWNLOAD 1126
#define IDC_OPEN_FILE 1131
#define IDC_FOLDER_LABEL 1129
#define IDC_FOLDER_TEXT 1127
#define IDC_SELECT_FOLDER 1128
#define IDC_OPEN_FOLDER 1130
#define IDC_EXIT 1132
#define IDC_PRODUCT_TITLE 1135
#define IDC_ADD_TO_CART 1136
#define IDC_CHECKOUT 1137
#define IDC_APPLY_COUPON 1138
#define IDC_EDIT_ACCOUNT 1139
#define IDC_OWNED_LEGEND 1140
#define IDC_ORDER_LINK 1141
#define IDC_BUNDLE_PRICING 1142
#define IDC_READ_MORE 1144
#define IDC_SALE_LINE 1150
#define IDC_CATEGORY_BOX 1151
#define IDC_PRODUCT_SUPPORT 1152

// The download progress poll (every 500 ms while a download runs).
#define IDT_DOWNLOAD_POLL 1143
