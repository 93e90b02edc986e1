// Ids of the store notification dialog (template 117).
#pragma once

#define IDD_NOTIFICATION 117
#define IDC_NOTIFY_HIDE 1147
#define IDC_NOTIFY_TEXT 1148
#define IDC_NOTIFY_CONTINUE 1149
