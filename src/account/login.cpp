/*
 * Runs the login, logout and account modes that loginFlow is asked for, all through the shared
 * session. Only login mode opens the login dialog, and only when the held login is missing or
 * rejected.
 */
#include "account/login.h"

#include "account/account_dialog.h"
#include "account/login_dialog.h"
#include "account/remembered_login.h"
#include "account/session.h"
#include "net/store_state.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"
#include "login_dialog_ids.h"
#include "account/purchases.h"
#include "base/text.h"

namespace orvane {

int openLoginDialog(Window owner) {
    LoginDialog dialog;
    return platform().ui->runDialog(IDD_LOGIN, owner, dialog);
}

int loginFlow(LoginMode mode, std::string& out) {
    switch (mode) {
    case LoginMode::Login: {
        if (!store().storeReady) {
            out.clear();
            return -1;
        }
        try {
            int result = fetchPurchases();
            if (result == kPurchasesNoCredentials || result == kPurchasesRejected) {
                // The flag is set only while the dialog runs. The catch below clears it as well,
                // so an exception thrown in between does not leave it set.
                session().loginDialogOpen = 1;
                openLoginDialog(windows().dialogParent);
                session().loginDialogOpen = 0;
                if (session().credentialsAccepted) {
                    out = cutTo(session().email, 149);
                    return result;
                }
                out.clear();
                return 0;
            }
            // Any other result, the unreachable store included, keeps the held login and marks it
            // accepted.
            session().credentialsAccepted = true;
            out = cutTo(session().email, 149);
            return result;
        } catch (...) {
            session().loginDialogOpen = 0;
            return 0;
        }
    }
    case LoginMode::Logout:
        session().email.clear();
        session().password.clear();
        forgetRememberedLogin();
        out.clear();
        // Purchases, the user name and the verification state are cleared, so nothing of the
        // former account remains in the session.
        session().purchases.clear();
        session().credentialsAccepted = false;
        session().loggedIn = false;
        session().accountVerified = 0;
        session().userName.clear();
        return 0;
    case LoginMode::Account:
        openAccountDialog(windows().dialogParent);
        return 0;
    }
    return 0;
}

}  // namespace orvane
