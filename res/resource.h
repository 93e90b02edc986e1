// Every id header of the resources at once. Code should include the header of
// the dialog it works with; this umbrella goes away once nothing needs it.
#pragma once

#include "app_ids.h"
#include "main_window_ids.h"
#include "login_dialog_ids.h"
#include "notification_dialog_ids.h"
#include "coupon_dialog_ids.h"
#include "cart_dialog_ids.h"
#include "checkout_dialog_ids.h"
#include "account_dialog_ids.h"
#include "verification_dialog_ids.h"
