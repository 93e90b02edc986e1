// The account view reply and the reply to an update: any bytes as the
// store's answer to "action=view" when Edit Account opens, and a second text
// as its answer to the update the customer then sends. parseAccountView
// takes exactly nine fields cut at 0x01; the dialog then shows them, and an
// update sends each of them back whole, with the country entry the view's
// country selected, and after "success" the header's name is the one the
// store gives when asked again. A view of any other shape
// closes the dialog with the connection error and sends nothing more. Only
// "success" takes the update; "Error: " shows the store's text (drawable,
// within bounds) and anything else the unspecified error, and both keep the
// dialog and the login.
#include <string>
#include <vector>

#include "account/account_dialog.h"
#include "account/account_form.h"
#include "account/countries.h"
#include "account/session.h"
#include "account_dialog_ids.h"
#include "base/display_text.h"
#include "base/text.h"
#include "form_value.h"
#include "fuzz_support.h"

namespace {

const char kConnectionError[] =
    "There was an error making connection to the server when opening the account management dialog. Please try "
    "again soon or \r\ncontact Orvane support if you keep getting this error.";

// The edit fields that show a view's texts, with their keys in the update.
struct Shown {
    int id;
    const char* key;
};
constexpr Shown kShown[] = {
    {IDC_ACCOUNT_FIRST_NAME, "Name"}, {IDC_ACCOUNT_LAST_NAME, "LastName"}, {IDC_ACCOUNT_STREET, "Address1"},
    {IDC_ACCOUNT_CITY, "City"},       {IDC_ACCOUNT_STATE, "StateProv"},    {IDC_ACCOUNT_ZIP, "Zipcode"},
    {IDC_ACCOUNT_USER_NAME, "UserName"},
};

const std::string& viewText(const orvane::AccountView& v, int id) {
    switch (id) {
    case IDC_ACCOUNT_FIRST_NAME: return v.firstName;
    case IDC_ACCOUNT_LAST_NAME: return v.lastName;
    case IDC_ACCOUNT_STREET: return v.street;
    case IDC_ACCOUNT_CITY: return v.city;
    case IDC_ACCOUNT_STATE: return v.state;
    case IDC_ACCOUNT_ZIP: return v.zip;
    default: return v.userName;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool submit = in.flag();
    const std::string updateReply = in.text();
    const std::string viewReply = in.rest();

    // The reader alone.
    const std::vector<std::string> fields = orvane::splitFields(viewReply, '\x01');
    orvane::AccountView view;
    view.firstName = "untouched";
    const bool parsed = orvane::parseAccountView(viewReply, view);
    FUZZ_CHECK(parsed == (fields.size() == 9));
    if (parsed) {
        const std::vector<std::string> got = {view.firstName, view.lastName, view.street,  view.city,
                                              view.state,     view.zip,      view.country, view.userName};
        FUZZ_CHECK(got == std::vector<std::string>(fields.begin() + 1, fields.end()));
    } else {
        FUZZ_CHECK(view.firstName == "untouched");
    }

    // Edit Account with that view.
    orvane::fuzz::Ports ports;
    ports.customerReady("demo@orvane.test", "demopass1");
    orvane::SessionState& s = orvane::session();
    s.userName = "Dana Morgan";
    ports.transport.responder = [&](const orvane::test::FakeTransport::Request& r) -> std::string {
        if (orvane::test::FakeTransport::pathOf(r.url) == "/orvaneterms.asp") return "TERMS";
        if (orvane::startsWith(r.body, "action=view")) return viewReply;
        if (orvane::startsWith(r.body, "action=update")) return updateReply;
        if (orvane::startsWith(r.body, "action=getpurchases")) return "success*Dana of Portland*x*0.0825*1";
        return {};
    };
    auto& ui = ports.ui;
    bool sent = false;
    ui.dialogScripts[IDD_ACCOUNT] = [&](orvane::Window d, orvane::DialogLogic& logic) {
        if (!parsed) {
            FUZZ_CHECK(ui.endedDialogs.count(d) && ui.endedDialogs[d] == 0);
            return 0;
        }
        FUZZ_CHECK(ui.endedDialogs.count(d) == 0);
        for (const Shown& f : kShown) FUZZ_CHECK(ui.text(d, f.id) == viewText(view, f.id));
        const int country = ui.comboSelected(d, IDC_ACCOUNT_COUNTRY);
        if (view.country.empty()) FUZZ_CHECK(country == -1);
        if (!submit) return 0;

        ui.setText(d, IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1");
        ui.check(d, IDC_ACCOUNT_AGREE, true);
        const std::size_t boxes = ui.boxes.size();
        logic.onCommand(d, IDC_ACCOUNT_SUBMIT, orvane::kBnClicked);
        const auto updates = ports.transport.to("/orvaneaccount.asp");
        sent = updates.size() == 2;
        FUZZ_CHECK(updates.size() <= 2);
        FUZZ_CHECK(ui.boxes.size() == boxes + 1);
        if (!sent) {
            FUZZ_CHECK(ui.endedDialogs.count(d) == 0);  // the form was refused before sending
            return 0;
        }
        const std::string& body = updates[1].body;
        for (const Shown& f : kShown)
            FUZZ_CHECK(orvane::test::formValue(body, f.key) == viewText(view, f.id));
        FUZZ_CHECK(country >= 0);
        FUZZ_CHECK(orvane::test::formValue(body, "Country") ==
                   orvane::countryEntries()[static_cast<std::size_t>(country)]);
        FUZZ_CHECK(orvane::test::formValue(body, "login") == "demo@orvane.test");
        FUZZ_CHECK(orvane::test::formValue(body, "Email") == "demo@orvane.test");
        FUZZ_CHECK(orvane::test::formValue(body, "Password") == "demopass1");

        switch (orvane::classifyAccountReply(updateReply)) {
        case orvane::AccountReply::Success:
            FUZZ_CHECK(updateReply == "success");
            FUZZ_CHECK(ui.endedDialogs.count(d) && ui.endedDialogs[d] == 1);
            FUZZ_CHECK(s.userName == "Dana of Portland");
            break;
        case orvane::AccountReply::Refused:
            FUZZ_CHECK(orvane::startsWith(updateReply, "Error: "));
            FUZZ_CHECK(ui.endedDialogs.count(d) == 0);
            FUZZ_CHECK(ui.boxes.back().text == orvane::displayText(updateReply));
            FUZZ_CHECK(ui.boxes.back().text.size() <= orvane::kStoreMessage.chars);
            break;
        case orvane::AccountReply::Unknown:
            FUZZ_CHECK(updateReply != "success" && !orvane::startsWith(updateReply, "Error: "));
            FUZZ_CHECK(ui.endedDialogs.count(d) == 0);
            FUZZ_CHECK(ui.boxes.back().text == orvane::kUnspecifiedAccountError);
            break;
        }
        if (updateReply != "success") FUZZ_CHECK(s.userName == "Dana Morgan");
        return 0;
    };
    orvane::openAccountDialog(orvane::test::FakeUi::kMain);

    const int viewRequests = parsed && sent ? 2 : 1;
    FUZZ_CHECK(static_cast<int>(ports.transport.to("/orvaneaccount.asp").size()) == viewRequests);
    if (!parsed) FUZZ_CHECK(!ui.boxes.empty() && ui.boxes.back().text == kConnectionError);
    FUZZ_CHECK(s.email == "demo@orvane.test" && s.password == "demopass1");
    return 0;
}
