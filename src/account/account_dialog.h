// The account dialog (template 1084): creates a store account, or edits the
// one whose login is held.
#pragma once

#include "account/account_form.h"
#include "platform/platform.h"

namespace orvane {

class AccountDialog : public DialogLogic {
public:
    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;

    AccountMode mode() const { return mode_; }

private:
    int loadAccountView(Window dialog);
    AccountFields readFields(Window dialog);
    void submit(Window dialog);
    void created(Window dialog);
    void updated(Window dialog, const std::string& formerEmail);

    AccountMode mode_ = AccountMode::Create;
};

// Edit mode needs an accepted login that is still usable: a remembered login
// that the store refused leaves the flag set but the credentials empty, and
// such a customer wants a new account.
AccountMode accountDialogMode();

// Runs the dialog modally; 1 after a successful submission, 0 otherwise.
// Used by the login dialog's create link, the login flow's account mode
// (Edit Account) and the cart dialog's View Account.
int openAccountDialog(Window owner);

}  // namespace orvane
