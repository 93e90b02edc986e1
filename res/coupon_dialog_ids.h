// Ids of the coupon entry box (template 113), which asks for a coupon code.
#pragma once

#define IDD_COUPON 113
#define IDC_COUPON_CODE 1112
#define IDC_COUPON_PROMPT 1113
#define IDC_COUPON_SUBMIT 1114
#define IDC_COUPON_CANCEL 1115
#define IDC_COUPON_PREVIEW 1116
