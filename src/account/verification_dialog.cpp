/*
 * Runs the account verification dialog. onInit picks the owner window, centres the dialog and
 * fills in its text. The buttons either ask the store again through fetchPurchases, which reloads
 * accountVerified, or post a resend request. openVerification shows the dialog modally and turns
 * its end result into the session's verified flag.
 */
#include "account/verification_dialog.h"

#include <string>

#include "account/account_form.h"
#include "account/purchases.h"
#include "account/session.h"
#include "net/store_request.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"
#include "orvane_config.h"
#include "verification_dialog_ids.h"

namespace orvane {

namespace {

constexpr int kCancelCommand = 2;  // IDCANCEL: Esc or the close box

constexpr const char* kVerifiedCaption = "Account Verified";
constexpr const char* kNotVerifiedCaption = "Account Not Verified";

// All messages use the exclamation icon; a null caption is passed straight to messageBox.
void tell(Window dialog, const char* text, const char* caption) {
    platform().ui->messageBox(dialog, text, caption, kMbIconExclamation, nullptr);
}

}  // namespace

void VerificationDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    Window parent = ui.parentOf(dialog);
    // Falls back to the desktop when the dialog has no parent; the same dialogParent is the owner
    // openVerification passes to runDialog.
    windows().dialogParent = parent ? parent : ui.desktop();
    ui.centerOver(dialog, windows().dialogParent);
    ui.setText(dialog, IDC_VERIFY_TEXT,
               std::string("Account verification is important because it allows you to purchase and reinstall "
                           "products. You should have received an email with a verification link. Please make sure "
                           "your spam filter allows mail from ") +
                   config::noreplyAddress + ".");
}

// Asks the store again: the purchases request reloads accountVerified. Only
// an answer to this request counts; a store that did not answer leaves the
// account unverified, whatever an earlier login said.
void VerificationDialog::checkVerified(Window dialog, bool couldNotVerify) {
    // Any negative fetch result, such as unreachable or rejected, means not verified, whereas 0
    // from an "Error: 2" reply still counts when the flag came back 1.
    const bool verified = fetchPurchases() >= 0 && session().accountVerified == 1;
    if (verified) {
        tell(dialog,
             couldNotVerify ? "Your account is actually verified! No further action is necessary. Thank you for "
                              "verifying your account!"
                            : "Thank you for verifying your account!",
             kVerifiedCaption);
        // Ending with 1 is the only path that makes openVerification record the account as
        // verified.
        platform().ui->endDialog(dialog, 1);
        return;
    }
    if (couldNotVerify) {
        tell(dialog,
             "If you have continued trouble verifying your account, and have tried the \"Resend Verification "
             "Email\" button, please contact Orvane support.",
             kNotVerifiedCaption);
        platform().ui->endDialog(dialog, 0);
        return;
    }
    // On the plain "verified" button the dialog stays open, so the user can check their mail and
    // try again.
    tell(dialog,
         "Your account still has not been verified. Please check your email and click the verification link.",
         kNotVerifiedCaption);
}

void VerificationDialog::resend(Window dialog) {
    std::string reply;
    try {
        // Any exception from the request is reported to the user and ends the resend attempt.
        reply = postToStore("/orvaneaccount.asp", resendBody(session().email));
    } catch (...) {
        tell(dialog,
             "There was an error resending your account verification. Please try again shortly or contact support.",
             nullptr);
        return;
    }
    // Only the exact reply "success" counts; any other text gets the error message.
    if (reply == "success") {
        tell(dialog,
             "We sent you your validation link. Please check your email and click the link to verify your "
             "account.\r\nIf you successfully verified your account you can click the \"Yes, I Verified my Account "
             "button\" to contiue.",
             "Email Sent!");
        return;
    }
    tell(dialog,
         "There was an error resending your verification email. Please try again shortly or contact support.",
         nullptr);
}

bool VerificationDialog::onCommand(Window dialog, int id, int /*code*/) {
    switch (id) {
    case IDC_VERIFY_DONE:
        checkVerified(dialog, false);
        return true;
    case IDC_VERIFY_FAILED:
        checkVerified(dialog, true);
        return true;
    case IDC_VERIFY_RESEND:
        resend(dialog);
        return true;
    case kCancelCommand:
        platform().ui->endDialog(dialog, 0);
        return true;
    // Unhandled ids return false, leaving them to the dialog's default handling.
    default:
        return false;
    }
}

int openVerification() {
    VerificationDialog dialog;
    const int result = platform().ui->runDialog(IDD_VERIFICATION, windows().dialogParent, dialog);
    // Any result other than 1, including 0 from cancel or a failure value from runDialog, stores
    // 0.
    session().accountVerified = result == 1 ? 1 : 0;
    return session().accountVerified;
}

}  // namespace orvane
