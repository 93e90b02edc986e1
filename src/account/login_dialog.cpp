/*
 * Runs the login dialog. It shows the held login and checks a typed one with the purchases
 * request; once the store accepts it, the login may be remembered. Its links open the
 * lost-password page or the account dialog.
 */
#include "account/login_dialog.h"

#include "account/account_dialog.h"
#include "account/login.h"
#include "account/remembered_login.h"
#include "account/session.h"
#include "platform/settings.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"
#include "login_dialog_ids.h"
#include "account/purchases.h"
#include "net/store_request.h"

namespace orvane {

namespace {
constexpr int kCancelCommand = 2;  // IDCANCEL: Esc or the close box
}  // namespace

void LoginDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    Window parent = ui.parentOf(dialog);
    windows().dialogParent = parent ? parent : ui.desktop();
    // Enter in the password field presses OK, so a login can be sent without the mouse.
    ui.enterPresses(dialog, IDC_LOGIN_PASSWORD, IDC_LOGIN_OK);
    ui.centerOver(dialog, windows().dialogParent);
    ui.setText(dialog, IDC_LOGIN_EMAIL, session().email);
    ui.setText(dialog, IDC_LOGIN_PASSWORD, session().password);
    // The remember box starts checked each time the dialog opens.
    ui.check(dialog, IDC_LOGIN_REMEMBER, true);
    ui.focus(dialog, IDC_LOGIN_EMAIL);
}

void LoginDialog::login(Window dialog) {
    Ui& ui = *platform().ui;
    std::string email = ui.getText(dialog, IDC_LOGIN_EMAIL, 149);
    std::string password = ui.getText(dialog, IDC_LOGIN_PASSWORD, 149);
    if (!usableCredentials(email, password)) {
        ui.messageBox(dialog,
                      "You entered an invalid email address or password. Please make sure you enter a valid email "
                      "address and your Orvane account password that is at least 8 characters long.",
                      "Invalid Account", kMbOk, nullptr);
        return;
    }
    // fetchPurchases takes no login as an argument, so the typed one goes into the session first.
    // A refused login stays there too.
    session().email = email;
    session().password = password;
    int result = fetchPurchases();
    if (result == kPurchasesRejected || result == kPurchasesNoCredentials) {
        ui.messageBox(dialog,
                      "We could not log you in with the information provided. Please check your information and try "
                      "again.",
                      "Invalid Login", kMbIconExclamation, nullptr);
        return;
    }
    if (result == kPurchasesUnreachable) {
        ui.messageBox(dialog, kStoreUnreachable, "Login Error", kMbIconExclamation, nullptr);
        return;
    }
    // This test comes after the two named codes, so only other codes below kPurchasesRejected get
    // the generic error. Codes at or above it count as a login.
    if (result < kPurchasesRejected) {
        ui.messageBox(dialog,
                      "There was an error trying to login. Please try again shortly. If you keep getting this error "
                      "please contact support.",
                      "Login Error", kMbIconExclamation, nullptr);
        return;
    }
    session().credentialsAccepted = true;
    // The login stands even when it cannot be remembered, and the dialog still ends with 1.
    if (ui.isChecked(dialog, IDC_LOGIN_REMEMBER) && saveRememberedLogin() != kSettingStored) {
        ui.messageBox(dialog,
                      "You are logged in, but this login cannot be remembered on this computer. You will be asked "
                      "to log in at the next start.",
                      "Stay Logged In", kMbIconExclamation, nullptr);
    }
    ui.endDialog(dialog, 1);
}

bool LoginDialog::onCommand(Window dialog, int id, int /*code*/) {
    Ui& ui = *platform().ui;
    switch (id) {
    case IDC_LOGIN_OK:
        login(dialog);
        return true;
    case IDC_LOGIN_CANCEL:
        // Cancel empties both fields before closing; Esc and the close box close without touching
        // them.
        ui.setText(dialog, IDC_LOGIN_EMAIL, "");
        ui.setText(dialog, IDC_LOGIN_PASSWORD, "");
        ui.endDialog(dialog, 0);
        return true;
    case kCancelCommand:
        ui.endDialog(dialog, 0);
        return true;
    default:
        return false;
    }
}

bool LoginDialog::onNotify(Window dialog, int id, int code) {
    // Only clicks and Enter on the links act; any other notification is returned as unhandled.
    if (code != kNmClick && code != kNmReturn) return false;
    if (id == IDC_LOGIN_FORGOT) {
        platform().ui->shellOpen(0, storePageUrl("/lostpwd.asp"));
        return true;
    }
    if (id == IDC_LOGIN_CREATE) {
        // A created account is already the held login, logged in by the
        // account dialog: nothing is left to do here.
        if (openAccountDialog(windows().dialogParent) == 1) platform().ui->endDialog(dialog, 0);
        return true;
    }
    return false;
}

}  // namespace orvane
