// The account and verification dialogs through the fake Ui, against a small
// store that keeps accounts: creating, verifying, viewing and updating them,
// from the login dialog, the login flow and the main window's Edit Account.
#include "account/account_dialog.h"

#include <stdexcept>

#include "account/countries.h"
#include "account/login.h"
#include "account/purchases.h"
#include "account/remembered_login.h"
#include "account/verification_dialog.h"
#include "account_dialog_ids.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "commerce/commerce_host.h"
#include "fakes.h"
#include "form_value.h"
#include "login_dialog_ids.h"
#include "main_window_ids.h"
#include "orvane_config.h"
#include "platform/message_box_styles.h"
#include "verification_dialog_ids.h"

namespace orvane::test {

namespace {

// Passed to onCommand as if it were a button id, so a script can dismiss a dialog the way the
// keyboard does; the verification tests expect this path to ask the store nothing and to leave the
// account unverified.
constexpr int kEsc = 2;  // the command of Esc and the close box

// What answer() returns for the terms path; the CRLF pairs are kept so the tests can check that
// line breaks reach the terms box unchanged.
const char kTerms[] = "ORVANE TERMS\r\n\r\n1. Your account.\r\n2. Purchases.\r\n";
// Expected, word for word and with its inner CRLF, whenever the edit-mode details cannot be read
// from the view reply.
const char kConnectionError[] =
    "There was an error making connection to the server when opening the account management dialog. Please try "
    "again soon or \r\ncontact Orvane support if you keep getting this error.";
// Shown for any submission reply that is neither exactly "success" nor an "Error:" text, and when
// the exchange throws; see the cases in RefusalsAndFailuresOfTheSubmissionKeepTheDialogOpen.
const char kUnspecified[] = "Unspecified error. Please try again or contact support";
// The question asked once an account is created; a test's ui.boxAnswers decides whether the login
// is remembered, Yes saving it to settings and No saving nothing.
const char kCreatedQuestion[] =
    "Your account has been successfully created. IMPORTANT!!! Please check your email and validate your Orvane "
    "account.\r\nWould you like to stay logged in on this computer so you do not have to login when you restart "
    "this application?";

// One account as the fake store keeps it; its fields feed the view reply in this order, and
// verified ends the getpurchases reply.
struct StoreAccount {
    std::string password, first, last, street, city, state, zip, country, userName;
    // Becomes the last field, "1" or "0", of the getpurchases reply; tests flip it while a dialog
    // is open to mimic the customer following the link.
    bool verified = false;
    std::string greeting;  // the name the store greets the account by; empty: first and last name
};

// Fixture whose fake store lives in the accounts map and answers every request through answer();
// tests set ui.dialogScripts before opening a dialog, and those scripts type, check and press as a
// customer would.
class AccountDialogTest : public AgentTest {
protected:
    // Keys compare exactly, so find() misses on any difference in case; an update moves the entry
    // to the submitted e-mail.
    std::map<std::string, StoreAccount> accounts;  // by e-mail
    // Empty means the normal store logic runs, so an empty reply cannot be forced through this
    // member; tests that need one install their own responder.
    std::string submitReply;                       // when set, what "new" and "update" answer instead
    // Checked before submitReply, so a throw wins over a set reply.
    bool submitThrows = false;                     // the exchange of "new" or "update" fails with an exception
    // Only this exact text counts as sent: ResendReplies shows "success!" treated as a failure.
    std::string resendReply = "success";
    // The responder throws, so the code under test sees the exchange fail rather than receive a
    // reply.
    bool resendThrows = false;

    // Seeds the one verified account most tests log in as; later tests edit accounts directly to
    // change what the store will answer.
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        // Aggregate order follows StoreAccount: password, first, last, street, city, state, zip,
        // country, userName, verified; greeting stays empty.
        accounts["demo@orvane.test"] = {"demopass1", "Dana", "Morgan", "1400 Harbor Way", "Portland", "Oregon",
                                        "97201", "United States", "danam", true};
        // The lambda captures this, so changes a test makes to the fixture's members after SetUp
        // shape later replies.
        transport.responder = [this](const FakeTransport::Request& r) { return answer(r); };
    }

    // Gives a pointer into the map only when the e-mail is present and the password matches
    // exactly; nullptr lets each action send its own refusal. The pointer stays usable only until
    // that entry is erased.
    StoreAccount* find(const std::string& email, const std::string& password) {
        auto it = accounts.find(email);
        return it != accounts.end() && it->second.password == password ? &it->second : nullptr;
    }

    // Dispatches on the URL path for the terms and on the "action" form value for everything else;
    // an unknown action gets an empty reply.
    std::string answer(const FakeTransport::Request& r) {
        // Checked first: the terms request carries an empty body, so it has no action to dispatch
        // on.
        if (FakeTransport::pathOf(r.url) == "/orvaneterms.asp") return kTerms;
        const std::string action = formValue(r.body, "action");
        // Success reply fields are joined by '*': "success", the name, two fixed values, then the
        // verified flag, e.g. "success*First Last*20000*0.0700*1" for a verified account with no
        // greeting.
        if (action == "getpurchases") {
            StoreAccount* a = find(formValue(r.body, "email"), formValue(r.body, "password"));
            if (!a) return "Error:1 invalid login";
            // A set greeting replaces the built name; the Edit Account tests check that the header
            // uses it rather than the typed fields.
            const std::string name = a->greeting.empty() ? a->first + " " + a->last : a->greeting;
            return "success*" + name + "*20000*0.0700*" + (a->verified ? "1" : "0");
        }
        // The view request names the account by "login", not "email".
        if (action == "view") {
            StoreAccount* a = find(formValue(r.body, "login"), formValue(r.body, "password"));
            if (!a) return "Error:1 invalid login";
            // Nine fields joined by the \x01 byte: a fixed value, then first, last, street, city,
            // state, zip, country and user name; a reply with fewer fields is one the dialog must
            // refuse.
            return "20000\x01" + a->first + "\x01" + a->last + "\x01" + a->street + "\x01" + a->city + "\x01" +
                   a->state + "\x01" + a->zip + "\x01" + a->country + "\x01" + a->userName;
        }
        // Both actions share the order: the throw first, then a canned reply, then the store logic
        // below.
        if (action == "new" || action == "update") {
            if (submitThrows) throw std::runtime_error("connection lost");
            if (!submitReply.empty()) return submitReply;
            StoreAccount a;
            // An update is authorised by "login" and the current password in "Password"; a wrong
            // one gets the store's "Error:" text.
            if (action == "update") {
                StoreAccount* old = find(formValue(r.body, "login"), formValue(r.body, "Password"));
                if (!old) return "Error: Your current password is not correct.";
                // The old entry is copied before it is erased, so the pointer is never used after
                // the erase; fields the form does not store keep their old values.
                a = *old;
                // Erased because the account is stored again under the submitted Email, so a
                // changed e-mail moves the entry rather than leaving two.
                accounts.erase(formValue(r.body, "login"));
            }
            // Only names, country and a new password are kept from the form; a new account's
            // street, city, zip and user name stay empty and its verified flag false.
            a.first = formValue(r.body, "Name");
            a.last = formValue(r.body, "LastName");
            a.country = formValue(r.body, "Country");
            // An empty Password1 keeps the old password, which is how an update without a new
            // password behaves.
            if (!formValue(r.body, "Password1").empty()) a.password = formValue(r.body, "Password1");
            accounts[formValue(r.body, "Email")] = a;
            return "success";
        }
        if (action == "resend") {
            if (resendThrows) throw std::runtime_error("connection lost");
            return resendReply;
        }
        return {};
    }

    // The requests of one action to the account script.
    std::vector<FakeTransport::Request> sent(const std::string& action) {
        std::vector<FakeTransport::Request> found;
        for (const auto& r : transport.to("/orvaneaccount.asp"))
            if (formValue(r.body, "action") == action) found.push_back(r);
        return found;
    }
    // Counts purchase-script requests, the login check that reports the account name and verified
    // flag.
    int purchaseChecks() { return transport.count("/orvanepurchase1.asp"); }

    // Fills the session as if a login had been accepted, without any request and without setting
    // loggedIn.
    void holdLogin(const std::string& email, const std::string& password) {
        session().email = email;
        session().password = password;
        session().credentialsAccepted = true;
    }

    // Types a new account into an open account dialog, agrees to the terms and submits.
    void typeNewAccount(Window d, DialogLogic& logic, const std::string& email = "zoe@orvane.test",
                        const std::string& password = "zoepass12") {
        // A byte above 127; the create test expects it percent-encoded in the body and kept as is
        // in the session's user name.
        ui.setText(d, IDC_ACCOUNT_FIRST_NAME, "Zo\xE9");
        ui.setText(d, IDC_ACCOUNT_LAST_NAME, "Park");
        ui.setText(d, IDC_ACCOUNT_STREET, "12 Oak Road");
        ui.setText(d, IDC_ACCOUNT_CITY, "Salem");
        ui.setText(d, IDC_ACCOUNT_STATE, "Oregon");
        ui.setText(d, IDC_ACCOUNT_ZIP, "97301");
        ui.setText(d, IDC_ACCOUNT_EMAIL, email);
        ui.setText(d, IDC_ACCOUNT_EMAIL_REPEAT, email);
        ui.setText(d, IDC_ACCOUNT_PASSWORD, password);
        ui.setText(d, IDC_ACCOUNT_PASSWORD_REPEAT, password);
        ui.setText(d, IDC_ACCOUNT_USER_NAME, "zoep");
        // Index 6 is the entry the create test expects sent as "United States"; the edit-mode
        // cases show the same index for it.
        ui.comboSelect(d, IDC_ACCOUNT_COUNTRY, 6);
        // Without the agree box checked, the submission stops with the terms message and sends
        // nothing.
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        // The whole exchange, including any boxes and nested dialogs, happens inside this call.
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
    }

    // The verification dialog answered by one button (or Esc, command 2).
    void verificationPresses(int command) {
        // The command is captured by value because the script runs later, when the verification
        // dialog opens.
        ui.dialogScripts[IDD_VERIFICATION] = [command](Window d, DialogLogic& logic) {
            logic.onCommand(d, command, kBnClicked);
            return 0;
        };
    }

    // First box with exactly this text, or nullptr; the pointer goes stale if ui.boxes grows after
    // the call.
    const FakeUi::Box* box(const std::string& text) {
        for (const FakeUi::Box& b : ui.boxes)
            if (b.text == text) return &b;
        return nullptr;
    }
};

}  // namespace

// With no script set, the dialog returns at once, so the result is 0 and no account is created.
TEST_F(AccountDialogTest, CreateModeOpensWithCueTextsLimitsHeadingCountriesAndTerms) {
    const Window d = ui.nextDialog;
    EXPECT_EQ(openAccountDialog(0), 0);
    // A null owner puts the dialog over the desktop.
    EXPECT_EQ(windows().dialogParent, FakeUi::kDesktop);  // no owner: the desktop

    // One row per edit: the cue text it shows when empty and its typing limit.
    struct Edit {
        int id;
        const char* cue;
        int limit;
    } edits[] = {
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
    for (const Edit& e : edits) {
        EXPECT_EQ(ui.at(d, e.id).cueText, e.cue) << e.id;
        EXPECT_EQ(ui.at(d, e.id).limit, e.limit) << e.id;
    }
    const auto& heading = ui.at(d, IDC_ACCOUNT_HEADING);
    EXPECT_EQ(heading.text, "Create a New Orvane Account...");
    EXPECT_EQ(heading.fontFace, "Arial");
    EXPECT_EQ(heading.fontPoints, 11);
    EXPECT_TRUE(heading.fontBold);
    // The current-password field and its label are hidden in create mode; edit mode shows both.
    EXPECT_FALSE(ui.visible(d, IDC_ACCOUNT_CURRENT_PASSWORD));
    EXPECT_FALSE(ui.visible(d, IDC_ACCOUNT_CURRENT_PASSWORD_LABEL));
    EXPECT_EQ(ui.at(d, IDC_ACCOUNT_COUNTRY).items, countryEntries());
    EXPECT_EQ(ui.at(d, IDC_ACCOUNT_COUNTRY).selectedItem, 0);
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_TERMS), kTerms);  // line breaks kept

    // Only the terms are fetched; create mode has no details to view.
    ASSERT_EQ(transport.requests.size(), 1u);  // the terms only: nothing to view
    EXPECT_TRUE(transport.requests[0].secure);
    EXPECT_EQ(transport.requests[0].body, "");
}

TEST_F(AccountDialogTest, TermsWithANulAreShownWhole) {
    // The explicit length 11 keeps the NUL after the CRLF; the literal alone would end the string
    // there.
    const std::string terms = std::string("1. Terms\r\n\0", 11) + "2. More terms";
    transport.responder = [this, terms](const FakeTransport::Request& r) {
        return FakeTransport::pathOf(r.url) == "/orvaneterms.asp" ? terms : answer(r);
    };
    const Window d = ui.nextDialog;
    openAccountDialog(0);
    // The NUL shows as one blank and the text after it is kept.
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_TERMS), "1. Terms\r\n 2. More terms");
}

TEST_F(AccountDialogTest, EditModeShowsTheStoredAccountAndSelectsItsCountry) {
    holdLogin("demo@orvane.test", "demopass1");
    // Looked up rather than written as a number, so the case does not depend on where that entry
    // sits in the list.
    const int ivory = findCountry(countryEntries(), "C\xF4te d'Ivoire");
    struct Case {
        std::string country;
        int selected;
    } cases[] = {{"United States", 6}, {"Canada", 48}, {"C\xF4te d'Ivoire", ivory}, {"Atlantis", -1}, {"", -1}};
    // Each case reopens the dialog; ui.nextDialog read beforehand is the handle that dialog
    // receives.
    for (const Case& c : cases) {
        accounts["demo@orvane.test"].country = c.country;
        const Window d = ui.nextDialog;
        openAccountDialog(FakeUi::kMain);
        EXPECT_EQ(ui.at(d, IDC_ACCOUNT_COUNTRY).selectedItem, c.selected) << c.country;
    }
    // The handle of the last dialog opened in the loop.
    const Window d = ui.nextDialog - 1;
    // The view body sends the login unencoded, "@" included, unlike the new and update bodies,
    // which encode Email.
    EXPECT_EQ(sent("view").back().body, "action=view&version=2.11&tamo=2&login=demo@orvane.test&password=demopass1");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_HEADING), "Edit your Orvane Account...");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_FIRST_NAME), "Dana");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_LAST_NAME), "Morgan");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_STREET), "1400 Harbor Way");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_CITY), "Portland");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_STATE), "Oregon");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_ZIP), "97201");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_USER_NAME), "danam");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_EMAIL), "demo@orvane.test");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_EMAIL_REPEAT), "demo@orvane.test");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_PASSWORD_LABEL), "Optional New Password (do not use % or &&)");
    EXPECT_EQ(ui.text(d, IDC_ACCOUNT_SUBMIT), "Update Account");
    EXPECT_TRUE(ui.visible(d, IDC_ACCOUNT_CURRENT_PASSWORD));
    EXPECT_TRUE(ui.visible(d, IDC_ACCOUNT_CURRENT_PASSWORD_LABEL));
    EXPECT_EQ(ui.at(d, IDC_ACCOUNT_TERMS).text, kTerms);
    EXPECT_TRUE(ui.boxes.empty());

    // A country that is not in the list is asked for when the form is sent.
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        ui.setText(d, IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1");
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        return 0;
    };
    openAccountDialog(FakeUi::kMain);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind at position 0 tests that the text starts with this prefix.
    EXPECT_EQ(ui.boxes[0].text.rfind("Please select a country from the list. Note:", 0), 0u);
    EXPECT_TRUE(sent("update").empty());
}

TEST_F(AccountDialogTest, DetailsThatCannotBeReadCloseTheDialogWithTheConnectionError) {
    holdLogin("demo@orvane.test", "demopass1");
    // A refusal, an empty reply and a reply of only three fields; the literal is split because
    // "\x01b" would read the b as part of the escape.
    for (const std::string reply : {"Error:1 invalid login", "", "a\x01" "b\x01" "c"}) {
        ui.boxes.clear();
        transport.responder = [this, reply](const FakeTransport::Request& r) {
            return formValue(r.body, "action") == "view" ? reply : answer(r);
        };
        const Window d = ui.nextDialog;
        EXPECT_EQ(openAccountDialog(FakeUi::kMain), 0) << reply;
        // The dialog ends itself with 0 and the box is owned by it.
        EXPECT_EQ(ui.endedDialogs[d], 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, kConnectionError);
        EXPECT_EQ(ui.boxes[0].caption, "<null>");
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        EXPECT_EQ(ui.boxes[0].owner, d);
    }
}

// A remembered login that the store refuses leaves the accepted flag set but
// the credentials empty: the create link must still offer a new account.
TEST_F(AccountDialogTest, ARefusedRememberedLoginStillLetsANewCustomerCreateAnAccount) {
    // Remembered and read back as usable, but the store of this fixture holds no such account.
    remember("gone@orvane.test", "oldpass12");
    ASSERT_EQ(readRememberedLogin(), 1);
    // Answers the created question: the new login is not remembered.
    ui.boxAnswers = {kIdNo};  // not remembered
    verificationPresses(kEsc);
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic);
        return 0;
    };
    // The create link is a notification, so the script clicks it through onNotify rather than
    // onCommand.
    ui.dialogScripts[IDD_LOGIN] = [](Window d, DialogLogic& logic) {
        logic.onNotify(d, IDC_LOGIN_CREATE, kNmClick);
        return 0;
    };
    const Window login = ui.nextDialog;
    std::string out;
    loginFlow(LoginMode::Login, out);

    // No view was tried: the dialog opened in create mode despite the accepted flag.
    EXPECT_EQ(ui.boxCount(kConnectionError), 0);
    EXPECT_TRUE(sent("view").empty());
    ASSERT_EQ(sent("new").size(), 1u);
    EXPECT_EQ(ui.endedDialogs[login], 0);  // the login dialog closed after the account was created
    EXPECT_EQ(out, "zoe@orvane.test");
    EXPECT_TRUE(session().loggedIn);
    // The name comes from the getpurchases reply, built from the typed first and last names.
    EXPECT_EQ(session().userName, "Zo\xE9 Park");
}

TEST_F(AccountDialogTest, EveryTypedCharacterReachesTheStore) {
    // 138 characters plus the 12 of the domain give 150.
    const std::string email = std::string(138, 'z') + "@orvane.test";  // 150, the field's limit
    const std::string password = "Abcdefghij0123456789";               // 20, the field's limit
    ASSERT_EQ(email.size(), 150u);
    ui.boxAnswers = {kIdYes};
    verificationPresses(kEsc);
    ui.dialogScripts[IDD_ACCOUNT] = [&](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic, email, password);
        return 0;
    };
    EXPECT_EQ(openAccountDialog(0), 1);
    ASSERT_EQ(sent("new").size(), 1u);
    EXPECT_EQ(formValue(sent("new")[0].body, "Email"), email);
    EXPECT_EQ(formValue(sent("new")[0].body, "Password1"), password);
    EXPECT_EQ(session().email, email);
    EXPECT_EQ(session().password, password);
    // The password is kept only in its protected form in the binary settings.
    EXPECT_EQ(settings.binary["protectedpassword"], sealed(password));
}

TEST_F(AccountDialogTest, ACreatedAccountIsRememberedVerifiedAndLoggedIn) {
    ui.boxAnswers = {kIdYes};
    ui.dialogScripts[IDD_VERIFICATION] = [this](Window d, DialogLogic& logic) {
        // The store still has this account unverified, so the first press leaves the dialog open.
        logic.onCommand(d, IDC_VERIFY_DONE, kBnClicked);  // not yet
        EXPECT_EQ(ui.endedDialogs.count(d), 0u);
        accounts["zoe@orvane.test"].verified = true;      // the link is followed
        logic.onCommand(d, IDC_VERIFY_DONE, kBnClicked);
        return 0;
    };
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic);
        return 0;
    };
    // The verification dialog takes its owner from dialogParent.
    windows().dialogParent = FakeUi::kMain;
    const Window d = ui.nextDialog;
    EXPECT_EQ(openAccountDialog(FakeUi::kMain), 1);

    // Field order is fixed, blanks become "+" and "@" becomes "%40"; unlike view, the body carries
    // no version or tamo.
    EXPECT_EQ(sent("new")[0].body,
              "action=new&Name=Zo%e9&LastName=Park&Address1=12+Oak+Road&City=Salem&StateProv=Oregon&Zipcode=97301"
              "&Email=zoe%40orvane.test&Password1=zoepass12&UserName=zoep&Country=United+States");
    const FakeUi::Box* question = box(kCreatedQuestion);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->caption, "Account Created...");
    EXPECT_EQ(question->style, 0x4u);
    EXPECT_EQ(question->owner, d);
    // Only the e-mail is a text value; the password goes to the protected binary value.
    EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"email", "zoe@orvane.test"}}));
    EXPECT_EQ(settings.binary, (std::map<std::string, std::string>{{"protectedpassword", sealed("zoepass12")}}));
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].templateId, IDD_VERIFICATION);
    EXPECT_EQ(ui.dialogs[1].owner, FakeUi::kMain);  // the account dialog's owner, kept in dialogParent
    EXPECT_TRUE(session().credentialsAccepted);
    EXPECT_TRUE(session().loggedIn);
    EXPECT_EQ(session().accountVerified, 1);
    // Each press of the verification button checks once; the login that follows adds no check.
    EXPECT_EQ(purchaseChecks(), 2);  // one per press; no extra check once logged in

    // Answered No, nothing is remembered.
    restart();
    ui.boxAnswers = {kIdNo};
    verificationPresses(IDC_VERIFY_DONE);
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic, "yan@orvane.test");
        return 0;
    };
    EXPECT_EQ(openAccountDialog(0), 1);
    // The No answer leaves settings empty while the session still holds the new e-mail.
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(session().email, "yan@orvane.test");
}

// A verified login earlier in the run, then a login the store refused, then a
// new account: the verification dialog goes by the store's answer for the
// new account, not by what the earlier login left.
TEST_F(AccountDialogTest, ANewAccountIsVerifiedOnlyWhenTheStoreSaysSo) {
    holdLogin("demo@orvane.test", "demopass1");
    // A non-negative result is a successful check, which set the verified flag to 1.
    ASSERT_GE(fetchPurchases(), 0);
    ASSERT_EQ(session().accountVerified, 1);
    session().password = "wrongpass1";
    // The refused check must not be what the new account's verification relies on.
    ASSERT_EQ(fetchPurchases(), kPurchasesRejected);

    session().credentialsAccepted = false;
    ui.boxAnswers = {kIdNo};
    verificationPresses(IDC_VERIFY_DONE);
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic);
        return 0;
    };
    EXPECT_EQ(openAccountDialog(0), 1);
    EXPECT_NE(box("Your account still has not been verified. Please check your email and click the verification "
                  "link."),
              nullptr);
    EXPECT_EQ(box("Thank you for verifying your account!"), nullptr);
    // A new account is stored unverified, so the store's answer is 0 whatever the earlier login
    // left.
    EXPECT_EQ(session().accountVerified, 0);
}

// Closing the verification dialog without asking the store must not leave
// the new account logged out: it is checked once. The dialog's result (not
// verified) stands, whatever that check finds.
TEST_F(AccountDialogTest, EscOnTheVerificationDialogStillLogsTheNewAccountInAndKeepsItsResult) {
    for (bool verifiedMeanwhile : {false, true}) {
        restart();
        ui.boxAnswers = {kIdNo};
        ui.dialogScripts[IDD_VERIFICATION] = [this, verifiedMeanwhile](Window d, DialogLogic& logic) {
            // Flipped before Esc, so a check would find the account verified; the dialog's result
            // must still stand.
            if (verifiedMeanwhile) accounts["zoe@orvane.test"].verified = true;
            logic.onCommand(d, kEsc, kBnClicked);
            return 0;
        };
        ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
            typeNewAccount(d, logic);
            return 0;
        };
        EXPECT_EQ(openAccountDialog(0), 1);
        // Exactly one check per case, whichever way the store would answer.
        EXPECT_EQ(purchaseChecks(), 1) << verifiedMeanwhile;
        EXPECT_TRUE(session().loggedIn) << verifiedMeanwhile;
        EXPECT_EQ(session().userName, "Zo\xE9 Park");
        EXPECT_EQ(session().accountVerified, 0) << verifiedMeanwhile;
    }
}

TEST_F(AccountDialogTest, RefusalsAndFailuresOfTheSubmissionKeepTheDialogOpen) {
    struct Case {
        const char* what;
        std::string reply;
        bool throws;
        std::string shown;
    } cases[] = {
        {"store refusal", "Error: An account with this email address already exists.", false,
         "Error: An account with this email address already exists."},
        // The store's text within bounds: a NUL hides nothing, 100 KB are cut.
        {"store refusal with a NUL", std::string("Error: This address\0is taken.", 29), false,
         "Error: This address is taken."},
        {"store refusal of 100 KB", "Error: " + std::string(100000, 'x'), false,
         "Error: " + std::string(390, 'x') + "..."},
        {"success and a blank", "success ", false, kUnspecified},
        {"empty reply", "", false, kUnspecified},
        {"a web page", "<!DOCTYPE html><html></html>", false, kUnspecified},
        {"failure while sending", "", true, kUnspecified},
    };
    for (const Case& c : cases) {
        restart();
        // The case is captured by value; actions other than "new" fall back to the fixture's
        // store.
        transport.responder = [this, c](const FakeTransport::Request& r) {
            const std::string action = formValue(r.body, "action");
            if (action == "new" && c.throws) throw std::runtime_error("connection lost");
            if (action == "new") return c.reply;
            return answer(r);
        };
        const Window d = ui.nextDialog;
        ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
            typeNewAccount(d, logic);
            return 0;
        };
        EXPECT_EQ(openAccountDialog(0), 0) << c.what;
        EXPECT_EQ(ui.endedDialogs.count(d), 0u) << c.what;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.what;
        EXPECT_EQ(ui.boxes[0].text, c.shown) << c.what;
        EXPECT_EQ(ui.boxes[0].caption, "<null>") << c.what;
        EXPECT_EQ(ui.boxes[0].style, 0x30u) << c.what;
        EXPECT_EQ(ui.boxes[0].owner, d) << c.what;
        // A failed submission leaves no login in the session.
        EXPECT_EQ(session().email, "") << c.what;
        EXPECT_FALSE(session().credentialsAccepted) << c.what;
    }
}

TEST_F(AccountDialogTest, ChecksBeforeSendingTellTheCustomerAndSendNothing) {
    const Window d = ui.nextDialog;
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        typeNewAccount(d, logic);
        // The first submission, made by typeNewAccount with the box checked, is the one that
        // reaches the store.
        ui.check(d, IDC_ACCOUNT_AGREE, false);
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        // A one-character city is refused before sending.
        ui.setText(d, IDC_ACCOUNT_CITY, "S");
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        ui.setText(d, IDC_ACCOUNT_CITY, "Salem");
        // A repeat that differs from the password is refused before sending.
        ui.setText(d, IDC_ACCOUNT_PASSWORD_REPEAT, "zoepass13");
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        logic.onCommand(d, IDC_ACCOUNT_CANCEL, kBnClicked);
        return 0;
    };
    // The first submission reaches the store, which refuses it; the later
    // ones stop before sending.
    submitReply = "Error: once";
    EXPECT_EQ(openAccountDialog(0), 0);
    EXPECT_EQ(sent("new").size(), 1u);
    // The store's refusal, then one box for each of the three checks.
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[1].text,
              "You must agree to the Orvane Terms of Service. Please select Terms of Service checkbox before "
              "proceeding.");
    EXPECT_EQ(ui.boxes[1].caption, "Orvane Terms of Service");
    EXPECT_EQ(ui.boxes[1].owner, d);
    EXPECT_EQ(ui.boxes[2].caption, "Invalid field submitted...");
    // The short-field box has no owner, unlike the other two.
    EXPECT_EQ(ui.boxes[2].owner, 0u);  // a short field is told without an owner
    EXPECT_EQ(ui.boxes[3].caption, "Invalid Entry...");
    EXPECT_EQ(ui.boxes[3].owner, d);
    EXPECT_EQ(ui.endedDialogs[d], 0);
}

// Values the store holds that are longer than typing into their fields
// allows (saved through the store's web site) go back whole with an update:
// only what the customer edits changes.
TEST_F(AccountDialogTest, AnUpdateSendsBackTheStoresLongValuesWhole) {
    StoreAccount& demo = accounts["demo@orvane.test"];
    // Each value is longer than its edit's typing limit.
    demo.street = std::string(300, 's');  // the field takes 255 typed characters
    demo.city = std::string(120, 'c');    // 100
    demo.zip = std::string(25, '9');      // 20
    demo.userName = std::string(30, 'u'); // 24
    holdLogin("demo@orvane.test", "demopass1");
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        ui.setText(d, IDC_ACCOUNT_FIRST_NAME, "Dara");
        ui.setText(d, IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1");
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        return 0;
    };
    EXPECT_EQ(openAccountDialog(FakeUi::kMain), 1);
    ASSERT_EQ(sent("update").size(), 1u);
    const std::string body = sent("update")[0].body;
    EXPECT_EQ(formValue(body, "Name"), "Dara");
    // Fields the customer did not touch go back exactly as the store gave them, however long.
    EXPECT_EQ(formValue(body, "Address1"), std::string(300, 's'));
    EXPECT_EQ(formValue(body, "City"), std::string(120, 'c'));
    EXPECT_EQ(formValue(body, "Zipcode"), std::string(25, '9'));
    EXPECT_EQ(formValue(body, "UserName"), std::string(30, 'u'));
}

// After an update the header greets the account by the name the store gives
// when asked again (not one made up from the fields), and a remembered login
// of this account holds the new e-mail and password for the next start
// (protected, also when an earlier version remembered it).
TEST_F(AccountDialogTest, EditAccountUpdatesTheHeaderAndTheRememberedLogin) {
    struct Case {
        const char* what;
        std::string rememberedEmail;  // empty: nothing remembered
        bool rewritten;
        bool scrambled = false;  // remembered by an earlier version
    } cases[] = {{"remembered", "DEMO@orvane.test", true},
                 {"remembered by an earlier version", "demo@orvane.test", true, true},
                 {"another account remembered", "other@orvane.test", false},
                 {"nothing remembered", "", false}};
    for (const Case& c : cases) {
        restart();
        // The previous case's update moved the account to the new e-mail; removing that entry and
        // reseeding restores the start.
        accounts.erase("dara@orvane.test");
        accounts["demo@orvane.test"] = {"demopass1", "Dana", "Morgan", "1400 Harbor Way", "Portland", "Oregon",
                                        "97201", "United States", "danam", true, "Dara of Portland"};
        // The earlier version's scrambled form; after the update it is rewritten in the protected
        // form.
        if (c.scrambled)
            rememberScrambled(c.rememberedEmail, "demopass1");
        else if (!c.rememberedEmail.empty())
            remember(c.rememberedEmail, "demopass1");
        // Snapshot for the cases whose remembered login must be left exactly as it was.
        const FakeSettings before = settings;
        holdLogin("demo@orvane.test", "demopass1");
        session().loggedIn = true;
        session().userName = "Dana Morgan";
        ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
            ui.setText(d, IDC_ACCOUNT_FIRST_NAME, "Dara");
            ui.setText(d, IDC_ACCOUNT_EMAIL, "dara@orvane.test");
            ui.setText(d, IDC_ACCOUNT_EMAIL_REPEAT, "dara@orvane.test");
            ui.setText(d, IDC_ACCOUNT_PASSWORD, "newsecret9");
            ui.setText(d, IDC_ACCOUNT_PASSWORD_REPEAT, "newsecret9");
            ui.setText(d, IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1");
            ui.check(d, IDC_ACCOUNT_AGREE, true);
            logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
            return 0;
        };
        // True when the main window handles the command; the update runs inside it.
        EXPECT_TRUE(mainWindowCommand(IDC_EDIT_ACCOUNT, kBnClicked));

        ASSERT_EQ(sent("update").size(), 1u) << c.what;
        // The login goes unencoded and Email encoded; the current password travels as "Password",
        // just before Country.
        EXPECT_EQ(sent("update")[0].body,
                  "action=update&login=demo@orvane.test&Name=Dara&LastName=Morgan&Address1=1400+Harbor+Way"
                  "&City=Portland&StateProv=Oregon&Zipcode=97201&Email=dara%40orvane.test&Password1=newsecret9"
                  "&UserName=danam&Password=demopass1&Country=United+States");
        const FakeUi::Box* done = box("Your account has been successfully updated!");
        ASSERT_NE(done, nullptr) << c.what;
        EXPECT_EQ(done->caption, "Your account was updated...");
        // The header takes the greeting from the store's new reply, not the typed first and last
        // names.
        EXPECT_EQ(ui.text(FakeUi::kMain, IDC_LOGIN_HEADER), "Welcome Dara of Portland") << c.what;
        ASSERT_EQ(transport.to("/orvanepurchase1.asp").size(), 1u) << c.what;
        // The single check after the update already uses the new e-mail.
        EXPECT_EQ(formValue(transport.to("/orvanepurchase1.asp")[0].body, "email"), "dara@orvane.test") << c.what;
        EXPECT_TRUE(session().loggedIn) << c.what;
        EXPECT_EQ(session().email, "dara@orvane.test");
        EXPECT_EQ(session().password, "newsecret9");
        if (c.rewritten) {
            // Only the new e-mail as a text value and the new password sealed; no scrambled value
            // is left.
            EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"email", "dara@orvane.test"}})) << c.what;
            EXPECT_EQ(settings.binary,
                      (std::map<std::string, std::string>{{"protectedpassword", sealed("newsecret9")}}))
                << c.what;
        } else {
            EXPECT_EQ(settings.values, before.values) << c.what;
            EXPECT_EQ(settings.binary, before.binary) << c.what;
        }
    }
}

// The cart dialog's View Account greets the account the same way once the
// account dialog is closed.
TEST_F(AccountDialogTest, ViewAccountFromTheCartGreetsTheStoresName) {
    holdLogin("demo@orvane.test", "demopass1");
    accounts["demo@orvane.test"].greeting = "Dana of Portland";
    ui.dialogScripts[IDD_ACCOUNT] = [this](Window d, DialogLogic& logic) {
        ui.setText(d, IDC_ACCOUNT_LAST_NAME, "Reyes");
        ui.setText(d, IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1");
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, kBnClicked);
        return 0;
    };
    // The cart dialog's handle becomes the account dialog's owner.
    mainWindowCommerceHost().viewAccount(777);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].owner, 777u);
    EXPECT_EQ(sent("update").size(), 1u);
    // The greeting comes from the store's reply, not from the edited last name.
    EXPECT_EQ(ui.text(FakeUi::kMain, IDC_LOGIN_HEADER), "Welcome Dana of Portland");
}

// Edit Account reaches the dialog through the login flow.
TEST_F(AccountDialogTest, AccountModeOpensTheDialogOverTheDialogParent) {
    windows().dialogParent = 777;
    std::string out = "kept";
    // Account mode opens the account dialog and returns 0 with this script-less dialog.
    EXPECT_EQ(loginFlow(LoginMode::Account, out), 0);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].templateId, IDD_ACCOUNT);
    EXPECT_EQ(ui.dialogs[0].owner, 777u);
}

// Logs in as a seeded account the store holds unverified, with no address fields.
class VerificationTest : public AccountDialogTest {
protected:
    void SetUp() override {
        AccountDialogTest::SetUp();
        accounts["zoe@orvane.test"] = {"zoepass12", "Zoe", "Park", "", "", "", "", "Canada", "zoep", false};
        holdLogin("zoe@orvane.test", "zoepass12");
    }
};

TEST_F(VerificationTest, TheTextNamesTheNoReplyAddress) {
    const Window d = ui.nextDialog;
    openVerification();
    EXPECT_EQ(ui.text(d, IDC_VERIFY_TEXT),
              std::string("Account verification is important because it allows you to purchase and reinstall "
                          "products. You should have received an email with a verification link. Please make sure "
                          "your spam filter allows mail from ") +
                  config::noreplyAddress + ".");
}

// Each case resets the session flag to 0, so any 1 can only come from the store's answer.
TEST_F(VerificationTest, TheStoreDecidesWhetherTheAccountIsVerified) {
    struct Case {
        int button;
        bool verified;
        int result;
        std::string text, caption;
    } cases[] = {
        {IDC_VERIFY_DONE, true, 1, "Thank you for verifying your account!", "Account Verified"},
        {IDC_VERIFY_FAILED, true, 1,
         "Your account is actually verified! No further action is necessary. Thank you for verifying your account!",
         "Account Verified"},
        {IDC_VERIFY_FAILED, false, 0,
         "If you have continued trouble verifying your account, and have tried the \"Resend Verification Email\" "
         "button, please contact Orvane support.",
         "Account Not Verified"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        accounts["zoe@orvane.test"].verified = c.verified;
        session().accountVerified = 0;
        verificationPresses(c.button);
        const Window d = ui.nextDialog;
        EXPECT_EQ(openVerification(), c.result) << c.text;
        EXPECT_EQ(session().accountVerified, c.result);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].caption, c.caption);
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        EXPECT_EQ(ui.boxes[0].owner, d);
    }

    // A store that does not answer verifies nothing, whatever the flag held.
    ui.boxes.clear();
    accounts["zoe@orvane.test"].verified = true;
    session().accountVerified = 1;
    // Offline, the check fails and the result is 0 even though both the store and the flag said
    // verified.
    transport.offline = true;
    verificationPresses(IDC_VERIFY_FAILED);
    EXPECT_EQ(openVerification(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Account Not Verified");
    transport.offline = false;

    // Not verified yet: the dialog stays open until the store says so.
    ui.boxes.clear();
    accounts["zoe@orvane.test"].verified = false;
    session().accountVerified = 0;
    // Pressing done while the store says unverified keeps the dialog open with a notice.
    verificationPresses(IDC_VERIFY_DONE);
    EXPECT_EQ(openVerification(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Your account still has not been verified. Please check your email and click the verification link.");
    EXPECT_EQ(ui.boxes[0].caption, "Account Not Verified");
    // The last dialog opened was not ended.
    EXPECT_EQ(ui.endedDialogs.count(ui.nextDialog - 1), 0u);
}

TEST_F(VerificationTest, EscLeavesTheAccountUnverifiedWithoutAsking) {
    accounts["zoe@orvane.test"].verified = true;
    session().accountVerified = 1;
    // Esc clears a flag that was 1 and sends no request, although the store would answer verified.
    verificationPresses(kEsc);
    EXPECT_EQ(openVerification(), 0);
    EXPECT_EQ(session().accountVerified, 0);
    EXPECT_TRUE(transport.requests.empty());
}

TEST_F(VerificationTest, ResendReplies) {
    const std::string kSent =
        "We sent you your validation link. Please check your email and click the link to verify your account.\r\nIf "
        "you successfully verified your account you can click the \"Yes, I Verified my Account button\" to contiue.";
    // Shown for any reply other than exactly "success"; a thrown exchange gets a different text.
    const std::string kFailed =
        "There was an error resending your verification email. Please try again shortly or contact support.";
    struct Case {
        std::string reply;
        bool throws;
        std::string text, caption;
    } cases[] = {
        {"success", false, kSent, "Email Sent!"},
        {"success!", false, kFailed, "<null>"},
        {"Error: This account is already verified.", false, kFailed, "<null>"},
        {"", false, kFailed, "<null>"},
        {"", true,
         "There was an error resending your account verification. Please try again shortly or contact support.",
         "<null>"},
    };
    for (const Case& c : cases) {
        // Cleared each case so the single resend request can be checked on its own.
        transport.requests.clear();
        ui.boxes.clear();
        resendReply = c.reply;
        resendThrows = c.throws;
        verificationPresses(IDC_VERIFY_RESEND);
        const Window d = ui.nextDialog;
        EXPECT_EQ(openVerification(), 0);
        EXPECT_EQ(ui.endedDialogs.count(d), 0u);  // stays open
        ASSERT_EQ(transport.requests.size(), 1u);
        // The session's e-mail goes unencoded in the resend body.
        EXPECT_EQ(transport.requests[0].body, "action=resend&email=zoe@orvane.test");
        EXPECT_TRUE(transport.requests[0].secure);
        ASSERT_EQ(ui.boxes.size(), 1u);
        // Brackets make blanks at the reply's ends visible in a failure message.
        EXPECT_EQ(ui.boxes[0].text, c.text) << "[" << c.reply << "]";
        EXPECT_EQ(ui.boxes[0].caption, c.caption);
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        EXPECT_EQ(ui.boxes[0].owner, d);
    }
}

}  // namespace orvane::test
