// Ids of the account verification dialog (template 1108).
#pragma once

#define IDD_VERIFICATION 1108
#define IDC_VERIFY_TEXT 1109
#define IDC_VERIFY_RESEND_LABEL 1110
#define IDC_VERIFY_DONE 1111
#define IDC_VERIFY_FAILED 1112
#define IDC_VERIFY_RESEND 1113
