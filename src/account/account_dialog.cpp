#include "account/account_dialog.h"

#include <string>
#include <utility>

#include "account/countries.h"
#include "account/purchases.h"
#include "account/remembered_login.h"
#include "account/session.h"
#include "account/verification_dialog.h"
#include "account_dialog_ids.h"
#include "base/display_text.h"
#include "base/text.h"
#include "net/store_request.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

constexpr int kCancelCommand = 2;  // IDCANCEL: Esc or the close box

// Every edit field with its cue text and the most characters typing may put
// into it. A field is read whole, whatever its length: a value the store gave
// may be longer than typing allows (a user name saved on the store's web
// site), and the update must not send back less than the store holds.
struct EditField {
    int id;
    const char* cue;
    int limit;
};
constexpr EditField kEditFields[] = {
    {IDC_ACCOUNT_EMAIL, "Email", 150},
    {IDC_ACCOUNT_EMAIL_REPEAT, "Repeat Email", 150},
    {IDC_ACCOUNT_FIRST_NAME, "First Name", 150},
    {IDC_ACCOUNT_LAST_NAME, "Last Name", 150},
    {IDC_ACCOUNT_STREET, "Main Billing Street Address", 255},
    {IDC_ACCOUNT_CITY, "City", 100},
    {IDC_ACCOUNT_STATE, "State/Provice (none)", 100},
    {IDC_ACCOUNT_ZIP, "Billing Zip Code", 20},
    {IDC_ACCOUNT_USER_NAME, "User Name", 24},
    {IDC_ACCOUNT_PASSWORD, "Password", 20},
    {IDC_ACCOUNT_PASSWORD_REPEAT, "Repeat Password", 20},
    {IDC_ACCOUNT_CURRENT_PASSWORD, "Current Password", 20},
};

std::string field(Window dialog, int id) { return platform().ui->getText(dialog, id, Ui::kWholeText); }

void tell(Window owner, const std::string& text, const char* caption, unsigned style = kMbIconExclamation) {
    platform().ui->messageBox(owner, text.c_str(), caption, style, nullptr);
}

bool sameEmail(const std::string& a, const std::string& b) { return toLower(a) == toLower(b); }

}  // namespace

AccountMode accountDialogMode() {
    const SessionState& s = session();
    return s.credentialsAccepted && usableCredentials(s.email, s.password) ? AccountMode::Edit : AccountMode::Create;
}

void AccountDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    mode_ = accountDialogMode();
    const bool edit = mode_ == AccountMode::Edit;
    Window parent = ui.parentOf(dialog);
    windows().dialogParent = parent ? parent : ui.desktop();
    ui.centerOver(dialog, windows().dialogParent);

    for (const EditField& f : kEditFields) {
        ui.setCueText(dialog, f.id, f.cue);
        ui.limitText(dialog, f.id, f.limit);
    }
    ui.show(dialog, IDC_ACCOUNT_CURRENT_PASSWORD, edit);
    ui.show(dialog, IDC_ACCOUNT_CURRENT_PASSWORD_LABEL, edit);
    ui.setText(dialog, IDC_ACCOUNT_HEADING, edit ? "Edit your Orvane Account..." : "Create a New Orvane Account...");
    ui.setFont(dialog, IDC_ACCOUNT_HEADING, "Arial", 11, true);

    ui.comboClear(dialog, IDC_ACCOUNT_COUNTRY);
    for (const std::string& entry : countryEntries()) ui.comboAdd(dialog, IDC_ACCOUNT_COUNTRY, entry);
    ui.comboSelect(dialog, IDC_ACCOUNT_COUNTRY, kCountryPrompt);

    if (loadAccountView(dialog) != 0) {
        tell(dialog,
             "There was an error making connection to the server when opening the account management dialog. "
             "Please try again soon or \r\ncontact Orvane support if you keep getting this error.",
             nullptr);
        ui.endDialog(dialog, 0);
    }
}

// The terms of service in both modes; in edit mode the account's details.
// 0, or -2 when the details cannot be read.
int AccountDialog::loadAccountView(Window dialog) {
    Ui& ui = *platform().ui;
    ui.setText(dialog, IDC_ACCOUNT_TERMS, displayText(postToStore("/orvaneterms.asp", ""), kScrollingText));
    if (mode_ != AccountMode::Edit) return 0;

    AccountView view;
    if (!parseAccountView(postToStore("/orvaneaccount.asp", accountViewBody(session().email, session().password)),
                          view))
        return -2;
    ui.setText(dialog, IDC_ACCOUNT_FIRST_NAME, view.firstName);
    ui.setText(dialog, IDC_ACCOUNT_LAST_NAME, view.lastName);
    ui.setText(dialog, IDC_ACCOUNT_STREET, view.street);
    ui.setText(dialog, IDC_ACCOUNT_CITY, view.city);
    ui.setText(dialog, IDC_ACCOUNT_STATE, view.state);
    ui.setText(dialog, IDC_ACCOUNT_ZIP, view.zip);
    ui.setText(dialog, IDC_ACCOUNT_USER_NAME, view.userName);
    ui.comboSelect(dialog, IDC_ACCOUNT_COUNTRY, findCountry(countryEntries(), view.country));
    ui.setText(dialog, IDC_ACCOUNT_EMAIL, session().email);
    ui.setText(dialog, IDC_ACCOUNT_EMAIL_REPEAT, session().email);
    ui.setText(dialog, IDC_ACCOUNT_PASSWORD_LABEL, "Optional New Password (do not use % or &&)");
    ui.setText(dialog, IDC_ACCOUNT_SUBMIT, "Update Account");
    return 0;
}

AccountFields AccountDialog::readFields(Window dialog) {
    Ui& ui = *platform().ui;
    AccountFields f;
    f.firstName = field(dialog, IDC_ACCOUNT_FIRST_NAME);
    f.lastName = field(dialog, IDC_ACCOUNT_LAST_NAME);
    f.street = field(dialog, IDC_ACCOUNT_STREET);
    f.city = field(dialog, IDC_ACCOUNT_CITY);
    f.state = field(dialog, IDC_ACCOUNT_STATE);
    f.zip = field(dialog, IDC_ACCOUNT_ZIP);
    f.email = field(dialog, IDC_ACCOUNT_EMAIL);
    f.emailRepeat = field(dialog, IDC_ACCOUNT_EMAIL_REPEAT);
    f.password = field(dialog, IDC_ACCOUNT_PASSWORD);
    f.passwordRepeat = field(dialog, IDC_ACCOUNT_PASSWORD_REPEAT);
    f.userName = field(dialog, IDC_ACCOUNT_USER_NAME);
    if (mode_ == AccountMode::Edit) f.currentPassword = field(dialog, IDC_ACCOUNT_CURRENT_PASSWORD);
    f.countryIndex = ui.comboSelected(dialog, IDC_ACCOUNT_COUNTRY);
    if (f.countryIndex >= 0) f.countryName = ui.comboItem(dialog, IDC_ACCOUNT_COUNTRY, f.countryIndex);
    return f;
}

void AccountDialog::submit(Window dialog) {
    Ui& ui = *platform().ui;
    if (!ui.isChecked(dialog, IDC_ACCOUNT_AGREE)) {
        tell(dialog,
             "You must agree to the Orvane Terms of Service. Please select Terms of Service checkbox before "
             "proceeding.",
             "Orvane Terms of Service");
        return;
    }
    const AccountFields fields = readFields(dialog);
    FormRefusal refusal;
    std::string body = buildAccountForm(fields, mode_, session().email, refusal);
    if (body.empty()) {
        tell(refusal.ownedByDialog ? dialog : 0, refusal.text, refusal.caption.c_str());
        return;
    }
    std::string reply;
    try {
        // The exchange takes the form (passwords and all) and wipes it once sent.
        reply = postToStore("/orvaneaccount.asp", std::move(body));
    } catch (...) {
        tell(dialog, kUnspecifiedAccountError, nullptr);
        return;
    }
    switch (classifyAccountReply(reply)) {
    case AccountReply::Refused:
        tell(dialog, displayText(reply), nullptr);
        return;
    case AccountReply::Unknown:
        tell(dialog, kUnspecifiedAccountError, nullptr);
        return;
    case AccountReply::Success:
        break;
    }
    // The store took the form: its e-mail, and a new password when one was
    // given, are the login from now on.
    const std::string formerEmail = session().email;
    session().email = fields.email;
    if (!fields.password.empty()) session().password = fields.password;
    if (mode_ == AccountMode::Edit)
        updated(dialog, formerEmail);
    else
        created(dialog);
}

void AccountDialog::updated(Window dialog, const std::string& formerEmail) {
    // A login remembered for this account keeps working at the next start
    // only with the new e-mail and password.
    const std::string remembered = rememberedEmail();
    if (!remembered.empty() && sameEmail(remembered, formerEmail)) saveRememberedLogin();
    // The name the account goes by is the store's: it is asked again with the
    // login as it now is (the purchases request), rather than made up from
    // the fields.
    fetchPurchases();
    tell(dialog, "Your account has been successfully updated!", "Your account was updated...");
    platform().ui->endDialog(dialog, 1);
}

void AccountDialog::created(Window dialog) {
    session().credentialsAccepted = true;
    // A new account is not verified until the store says so, whatever an
    // earlier login of this run said of another account.
    session().accountVerified = 0;
    if (platform().ui->messageBox(dialog,
                                  "Your account has been successfully created. IMPORTANT!!! Please check your email and "
                                  "validate your Orvane account.\r\nWould you like to stay logged in on this computer "
                                  "so you do not have to login when you restart this application?",
                                  "Account Created...", kMbYesNo, nullptr) == kIdYes)
        saveRememberedLogin();
    const int verified = openVerification();
    // The verification dialog checks the login only when asked to; closed
    // without that, the new account is checked once here so that it is
    // logged in. The dialog's answer stands: closed without the store's word
    // (Esc), the account stays unverified even when this check finds it
    // verified.
    if (!session().loggedIn) fetchPurchases();
    session().accountVerified = verified;
    platform().ui->endDialog(dialog, 1);
}

bool AccountDialog::onCommand(Window dialog, int id, int /*code*/) {
    switch (id) {
    case IDC_ACCOUNT_SUBMIT:
        submit(dialog);
        return true;
    case IDC_ACCOUNT_CANCEL:
    case kCancelCommand:
        platform().ui->endDialog(dialog, 0);
        return true;
    default:
        return false;
    }
}

int openAccountDialog(Window owner) {
    AccountDialog dialog;
    return platform().ui->runDialog(IDD_ACCOUNT, owner, dialog);
}

}  // namespace orvane
