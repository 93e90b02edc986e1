// The account requests without the dialog: the country box, the form with
// its checks and bodies, the view's nine fields and the reply classes.
#include "account/account_form.h"

#include <algorithm>

#include "account/countries.h"
#include "fakes.h"
#include "platform/font_height.h"

namespace orvane::test {

namespace {

// Spelled with a single escaped byte, so it only matches the list entry if the country table uses
// the same one-byte encoding that the Countries test checks.
const std::string kIvory = "C\xF4te d'Ivoire";

// Returns the index of the first entry equal to name at or after from, or -1 if there is none.
// Passing from = 8 skips the prompt, favourites and separator, which reaches the second Canada in
// the alphabetical block.
int indexOf(const std::string& name, int from = 0) {
    const auto& e = countryEntries();
    auto it = std::find(e.begin() + from, e.end(), name);
    return it == e.end() ? -1 : static_cast<int>(it - e.begin());
}

// Every field valid, for a new account.
AccountFields validFields() {
    // Each value is at least as long as the minimums that EveryCheckAndItsMessage probes, and each
    // repeat matches its original. The check cases can therefore change one field and trigger
    // exactly one refusal.
    AccountFields f;
    f.firstName = "Zo\xE9";
    f.lastName = "Park";
    f.street = "12 Oak Road";
    f.city = "Salem";
    f.state = "Oregon";
    f.zip = "97301";
    f.email = f.emailRepeat = "zoe@orvane.test";
    f.password = f.passwordRepeat = "zoepass12";
    f.userName = "zoep";
    // A country from the alphabetical block, so both the index and the name point at a real entry
    // rather than at the prompt or the separator.
    f.countryIndex = indexOf(kIvory);
    f.countryName = kIvory;
    return f;
}

class AccountFormTest : public AgentTest {
protected:
    // The base SetUp runs first, so makeStoreReady acts on the fixture that AgentTest has
    // prepared.
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
    }
};

}  // namespace

// The expected height is minus points times dpi over 72, rounded to the nearest pixel. For
// example, 11 pt at 96 dpi gives 14.67, which rounds to -15, and 10 pt at 96 dpi gives 13.33,
// which becomes -13.
TEST(FontHeight, PointsAtTheScreensResolutionRoundedToThePixel) {
    struct Case {
        int points, dpi, height;
    } cases[] = {{11, 96, -15}, {11, 120, -18}, {11, 144, -22}, {10, 96, -13}, {9, 72, -9}};
    for (const Case& c : cases) EXPECT_EQ(fontHeight(c.points, c.dpi), c.height) << c.points << "pt at " << c.dpi;
}

TEST(Countries, PromptFavouritesSeparatorThenTheAlphabeticalBlock) {
    const auto& e = countryEntries();
    // 248 entries: one prompt, six favourites, one separator and 240 alphabetical names from index
    // 8 to 247.
    ASSERT_EQ(e.size(), 248u);
    EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 8),
              (std::vector<std::string>{"Select your Country...", "Canada", "Germany", "France", "Italy",
                                        "United Kingdom", "United States", "--------------------"}));
    EXPECT_EQ(e[8], "Afghanistan");
    EXPECT_EQ(e[247], "Zimbabwe");
    EXPECT_EQ(indexOf("Canada", 8), 48);  // Canada is also in the alphabetical block
    // The three names outside ASCII are single Windows-1252 bytes.
    for (const char* name : {"C\xF4te d'Ivoire", "Cura\xE7" "ao", "Saint Barth\xE9lemy"})
        EXPECT_GT(indexOf(name), 7) << name;
}

TEST(Countries, MatchingTheViewsCountry) {
    // The first occurrence, which lies in the alphabetical block because the favourites do not
    // include it.
    const int ivory = indexOf(kIvory);
    struct Case {
        std::string name;
        int index;
    } cases[] = {
        {"United States", 6},                                // a favourite is found among the favourites
        {"united kingdom", 5},                               // letter case ignored
        {"Canada", indexOf("Canada", 8)},                    // except Canada: the search starts after entry 1
        {kIvory, ivory},
        {"C\xD4TE D'IVOIRE", ivory},                         // an accented capital too
        {"Virgin Islands", indexOf("Virgin Islands (British)")},  // no exact entry: the first that begins so
        {"Atlantis", -1},                                    // not in the list: nothing selected
        {"", -1},                                            // no country: nothing, not the first entry searched
    };
    // Matching ignores letter case, including the accented capital, and a blank name yields -1
    // rather than a search hit.
    for (const Case& c : cases) EXPECT_EQ(findCountry(countryEntries(), c.name), c.index) << c.name;
}

TEST(Countries, AnExactEntryWinsOverAnEarlierOneThatOnlyBeginsWithTheName) {
    const std::vector<std::string> entries = {"Select", "Canada", "United States Minor Outlying Islands",
                                              "United States"};
    // The exact entry at 3 is chosen even though the prefix match at 2 comes first in search
    // order.
    EXPECT_EQ(findCountry(entries, "United States"), 3);
    // The search starts after entry 1 and wraps around, so index 1 is the last one tried and is
    // returned only when nothing else matches.
    EXPECT_EQ(findCountry(entries, "Canada"), 1);  // reached last, after wrapping around
}

TEST_F(AccountFormTest, CreateBodyInKeyOrderWithEncodedAndRawValues) {
    FormRefusal refusal;
    AccountFields f = validFields();
    // The surrounding blanks become the leading and trailing + in Name=+Zo%e9+, which shows that
    // the value is not trimmed.
    f.firstName = " Zo\xE9 ";  // sent as typed, blanks included
    // Create mode takes an empty login and the body has no login key. Spaces are sent as +, @ in
    // Email as %40, and the high byte as lower-case %e9, while the apostrophe in Country stays
    // raw.
    EXPECT_EQ(buildAccountForm(f, AccountMode::Create, "", refusal),
              "action=new&Name=+Zo%e9+&LastName=Park&Address1=12+Oak+Road&City=Salem&StateProv=Oregon"
              "&Zipcode=97301&Email=zoe%40orvane.test&Password1=zoepass12&UserName=zoep&Country=C%f4te+d'Ivoire");
}

TEST_F(AccountFormTest, UpdateBodyNamesTheHeldLoginAndTheCurrentPassword) {
    AccountFields f = validFields();
    f.countryIndex = 6;
    f.countryName = "United States";
    f.password = f.passwordRepeat = "new+pass=9";
    f.currentPassword = "demopass1";
    FormRefusal refusal;
    // In Edit mode the login comes first. Its + is encoded as %2b but its @ stays raw, and the new
    // password's + and = become %2b and %3d. The current password is sent under the key Password,
    // after UserName.
    EXPECT_EQ(buildAccountForm(f, AccountMode::Edit, "dana+store@orvane.test", refusal),
              "action=update&login=dana%2bstore@orvane.test&Name=Zo%e9&LastName=Park&Address1=12+Oak+Road"
              "&City=Salem&StateProv=Oregon&Zipcode=97301&Email=zoe%40orvane.test&Password1=new%2bpass%3d9"
              "&UserName=zoep&Password=demopass1&Country=United+States");

    // No new password: neither it nor its repetition is checked or sent.
    f.password.clear();
    // A repeat that would fail the comparison, which shows that the comparison is skipped when the
    // new password is empty.
    f.passwordRepeat = "x";
    const std::string body = buildAccountForm(f, AccountMode::Edit, "demo@orvane.test", refusal);
    EXPECT_EQ(body.find("Password1"), std::string::npos);
    EXPECT_NE(body.find("&UserName=zoep&Password=demopass1&Country="), std::string::npos);
}

TEST_F(AccountFormTest, EveryCheckAndItsMessage) {
    const std::string kSeparator = "Please select a country from the list.";
    const std::string kEditCountry =
        "Please select a country from the list. Note: If you created an account via the website your country may "
        "not be pre-loaded here.";
    // The shared wording for every length failure; only the quoted label changes.
    auto tooShort = [](const std::string& label) {
        return "Invalid entry for \"" + label + "\". Please make sure this field contains enough characters.";
    };
    struct Case {
        const char* what;
        AccountMode mode;
        std::function<void(AccountFields&)> change;
        std::string text, caption;
        bool ownedByDialog;
    } cases[] = {
        {"first name", AccountMode::Create, [](AccountFields& f) { f.firstName = "Z"; }, tooShort("First Name"),
         "Invalid field submitted...", false},
        {"last name", AccountMode::Create, [](AccountFields& f) { f.lastName = "P"; }, tooShort("Last Name"),
         "Invalid field submitted...", false},
        {"street", AccountMode::Create, [](AccountFields& f) { f.street = ""; },
         tooShort("Main Billing Street Address"), "Invalid field submitted...", false},
        {"city", AccountMode::Create, [](AccountFields& f) { f.city = "S"; }, tooShort("City"),
         "Invalid field submitted...", false},
        {"state", AccountMode::Create, [](AccountFields& f) { f.state = "O"; }, tooShort("State/Province"),
         "Invalid field submitted...", false},
        {"zip", AccountMode::Create, [](AccountFields& f) { f.zip = "9"; }, tooShort("Zip Code"),
         "Invalid field submitted...", false},
        // Logging in needs six characters of e-mail: five make an account nobody can use.
        {"e-mail of five", AccountMode::Create, [](AccountFields& f) { f.email = f.emailRepeat = "a@b.c"; },
         tooShort("Email"), "Invalid field submitted...", false},
        {"repeat e-mail", AccountMode::Create, [](AccountFields& f) { f.emailRepeat = "zoe@o"; },
         tooShort("Repeat Email"), "Invalid field submitted...", false},
        {"e-mails differ", AccountMode::Create, [](AccountFields& f) { f.emailRepeat = "ZOE@orvane.test"; },
         "Your email addresses do not match. Please check your entries and try again.", "Invalid Entry...", true},
        {"password", AccountMode::Create, [](AccountFields& f) { f.password = f.passwordRepeat = "zoepass"; },
         tooShort("Password"), "Invalid field submitted...", false},
        {"no password in create mode", AccountMode::Create,
         [](AccountFields& f) { f.password = f.passwordRepeat = ""; }, tooShort("Password"),
         "Invalid field submitted...", false},
        {"password with %", AccountMode::Create, [](AccountFields& f) { f.password = f.passwordRepeat = "zoe%pass12"; },
         "Invalid entry for \"Password\". Please do not use the characters % and & in your password.",
         "Invalid field submitted...", false},
        {"password with &", AccountMode::Edit, [](AccountFields& f) { f.password = f.passwordRepeat = "zoe&pass12"; },
         "Invalid entry for \"Password\". Please do not use the characters % and & in your password.",
         "Invalid field submitted...", false},
        {"repeat password", AccountMode::Create, [](AccountFields& f) { f.passwordRepeat = "zoepass"; },
         tooShort("Repeat Password"), "Invalid field submitted...", false},
        {"passwords differ", AccountMode::Create, [](AccountFields& f) { f.passwordRepeat = "zoepass13"; },
         "Your passwords do not match. Please check your entries and try again.", "Invalid Entry...", true},
        {"user name", AccountMode::Create, [](AccountFields& f) { f.userName = "z"; }, tooShort("User Name"),
         "Invalid field submitted...", false},
        {"current password", AccountMode::Edit, [](AccountFields& f) { f.currentPassword = "d"; },
         tooShort("Current Password"), "Invalid field submitted...", false},
        {"the prompt", AccountMode::Create, [](AccountFields& f) { f.countryIndex = kCountryPrompt; }, kSeparator,
         "Invalid Entry...", true},
        {"the separator", AccountMode::Create, [](AccountFields& f) { f.countryIndex = kCountrySeparator; },
         kSeparator, "Invalid Entry...", true},
        {"no country in edit mode", AccountMode::Edit, [](AccountFields& f) { f.countryIndex = -1; }, kEditCountry,
         "Invalid Entry...", true},
    };
    // Each case starts from valid fields with a valid current password and changes one thing, so
    // in Edit mode the only failure is the one under test. A refusal always leaves the body empty.
    for (const Case& c : cases) {
        AccountFields f = validFields();
        f.currentPassword = "demopass1";
        c.change(f);
        FormRefusal refusal;
        // Edit cases need a non-empty held login; the value passed here is also harmless for
        // Create.
        EXPECT_EQ(buildAccountForm(f, c.mode, "zoe@orvane.test", refusal), "") << c.what;
        EXPECT_EQ(refusal.text, c.text) << c.what;
        EXPECT_EQ(refusal.caption, c.caption) << c.what;
        // Mismatches and country problems use the caption "Invalid Entry..." and are owned by the
        // dialog. Length and character failures use "Invalid field submitted..." and are not.
        EXPECT_EQ(refusal.ownedByDialog, c.ownedByDialog) << c.what;
    }
    // The shortest accepted values.
    AccountFields f = validFields();
    // Two characters is the minimum for these fields. A single character is refused, and so is an
    // empty street.
    f.firstName = f.lastName = f.street = f.city = f.state = f.zip = f.userName = "ab";
    f.email = f.emailRepeat = "a@b.cd";
    // Eight characters is the password minimum, one more than the refused zoepass.
    f.password = f.passwordRepeat = "12345678";
    FormRefusal refusal;
    EXPECT_NE(buildAccountForm(f, AccountMode::Create, "", refusal), "");
}

TEST_F(AccountFormTest, ViewAndResendBodiesSendTheLoginRaw) {
    // The version and tamo values are fixed in the body whatever the login and password are.
    EXPECT_EQ(accountViewBody("demo@orvane.test", "demopass1"),
              "action=view&version=2.11&tamo=2&login=demo@orvane.test&password=demopass1");
    // The login's + becomes %2b while @ stays raw, and the password's & and % become %26 and %25.
    EXPECT_EQ(accountViewBody("dana+store@orvane.test", "p&ss%word1"),
              "action=view&version=2.11&tamo=2&login=dana%2bstore@orvane.test&password=p%26ss%25word1");
    // The resend address is sent without any encoding.
    EXPECT_EQ(resendBody("zoe@orvane.test"), "action=resend&email=zoe@orvane.test");
}

TEST(AccountView, ExactlyNineFields) {
    AccountView view;
    // Nine fields separated by \x01 bytes. The first field is not inspected here; the rest map in
    // order to first name, last name, street, city, state, zip, country and user name.
    ASSERT_TRUE(parseAccountView("20000\x01Zo\xE9\x01Park\x01" "12 Oak Road\x01Salem\x01Oregon\x01" "97301\x01"
                                 "Canada\x01zoep",
                                 view));
    EXPECT_EQ(view.firstName, "Zo\xE9");
    EXPECT_EQ(view.zip, "97301");
    EXPECT_EQ(view.country, "Canada");
    EXPECT_EQ(view.userName, "zoep");
    // Eight separators with nothing between them still make nine fields, so empty values are
    // accepted.
    ASSERT_TRUE(parseAccountView("\x01\x01\x01\x01\x01\x01\x01\x01", view));  // nine empty fields
    EXPECT_EQ(view.country, "");
    // Rejected are an empty reply, an error line, eight fields and ten fields. The count must be
    // exactly nine.
    for (const std::string reply : {"", "Error:1 invalid login", "1\x01" "2\x01" "3\x01" "4\x01" "5\x01" "6\x01" "7\x01" "8",
                                    "1\x01" "2\x01" "3\x01" "4\x01" "5\x01" "6\x01" "7\x01" "8\x01" "9\x01" "10"})
        EXPECT_FALSE(parseAccountView(reply, view)) << reply;
}

TEST(AccountReplies, EveryClass) {
    struct Case {
        std::string reply;
        AccountReply kind;
    } cases[] = {
        {"success", AccountReply::Success},
        {"success ", AccountReply::Unknown},
        {"successful", AccountReply::Unknown},
        {"Success", AccountReply::Unknown},
        {"Error: An account with this email address already exists.", AccountReply::Refused},
        {"Error: ", AccountReply::Refused},
        {"Error:1 invalid login", AccountReply::Unknown},
        {"", AccountReply::Unknown},
        {"<!DOCTYPE html>", AccountReply::Unknown},
    };
    // Only the exact lower-case success counts as Success. A reply starting with "Error: ", with
    // the space, is Refused even if no message follows, while "Error:1" without the space falls to
    // Unknown, like empty or HTML replies.
    for (const Case& c : cases) EXPECT_EQ(classifyAccountReply(c.reply), c.kind) << "[" << c.reply << "]";
}

}  // namespace orvane::test
