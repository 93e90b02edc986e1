/*
 * Builds and reads the bodies of the store's account script requests. buildAccountForm checks each
 * field in a fixed order and appends it to the body once it passes. At the first failed check it
 * returns an empty body with FormRefusal filled in, and the dialog shows that refusal and sends
 * nothing. The view, resend and reply helpers are independent of each other: each turns one
 * request or reply into text or back.
 */
#include "account/account_form.h"

#include <vector>

#include "account/countries.h"
#include "base/text.h"
#include "net/store_state.h"

namespace orvane {

namespace {

constexpr const char* kInvalidCaption = "Invalid field submitted...";
constexpr const char* kMismatchCaption = "Invalid Entry...";

// The login needs six characters of e-mail, so a shorter one would make an
// account nobody can log in to.
constexpr std::size_t kMinEmail = 6;
constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMinText = 2;

// True when text has fewer bytes than minimum; refusal is then filled in and is not owned by the
// dialog. With a minimum of 2, "x" fails and "xy" passes.
bool tooShort(const std::string& text, std::size_t minimum, const char* label, FormRefusal& refusal) {
    if (text.size() >= minimum) return false;
    refusal = {std::string("Invalid entry for \"") + label + "\". Please make sure this field contains enough characters.",
               kInvalidCaption, false};
    return true;
}

bool mismatch(const std::string& a, const std::string& b, const char* text, FormRefusal& refusal) {
    if (a == b) return false;
    refusal = {text, kMismatchCaption, true};
    return true;
}

}  // namespace

std::string buildAccountForm(const AccountFields& f, AccountMode mode, const std::string& heldEmail,
                             FormRefusal& refusal) {
    const bool edit = mode == AccountMode::Edit;
    // Edit mode names the account by heldEmail, the e-mail held before this change, because the
    // e-mail typed in the form may differ from it.
    std::string body = edit ? "action=update&login=" + rawValue(heldEmail) : "action=new";

    struct Named {
        const std::string& text;
        const char* label;
        const char* key;
    };
    const Named names[] = {
        {f.firstName, "First Name", "&Name="},
        {f.lastName, "Last Name", "&LastName="},
        {f.street, "Main Billing Street Address", "&Address1="},
        {f.city, "City", "&City="},
        {f.state, "State/Province", "&StateProv="},
        {f.zip, "Zip Code", "&Zipcode="},
    };
    for (const Named& n : names) {
        if (tooShort(n.text, kMinText, n.label, refusal)) return {};
        body += n.key + formEncode(n.text);
    }

    if (tooShort(f.email, kMinEmail, "Email", refusal)) return {};
    body += "&Email=" + formEncode(f.email);
    if (tooShort(f.emailRepeat, kMinEmail, "Repeat Email", refusal)) return {};
    if (mismatch(f.email, f.emailRepeat,
                 "Your email addresses do not match. Please check your entries and try again.", refusal))
        return {};

    // In edit mode an empty new password skips this whole block. No password field is sent and the
    // repeat field is not looked at. In create mode a password is always required.
    if (!(edit && f.password.empty())) {
        if (tooShort(f.password, kMinPassword, "Password", refusal)) return {};
        // The store takes a password as a raw value, in which "%" and "&"
        // cannot be told apart from the form's own: such a password would
        // not be the one typed.
        if (f.password.find_first_of("%&") != std::string::npos) {
            refusal = {"Invalid entry for \"Password\". Please do not use the characters % and & in your password.",
                       kInvalidCaption, false};
            return {};
        }
        if (tooShort(f.passwordRepeat, kMinPassword, "Repeat Password", refusal)) return {};
        if (mismatch(f.password, f.passwordRepeat,
                     "Your passwords do not match. Please check your entries and try again.", refusal))
            return {};
        body += "&Password1=" + rawValue(f.password);
    }

    if (tooShort(f.userName, kMinText, "User Name", refusal)) return {};
    body += "&UserName=" + formEncode(f.userName);

    // Only edit mode sends the current password, and here it needs just two characters.
    if (edit) {
        if (tooShort(f.currentPassword, kMinText, "Current Password", refusal)) return {};
        body += "&Password=" + rawValue(f.currentPassword);
    }

    // Refused when nothing is selected (-1), or when the prompt or the separator line is selected.
    // Unlike a too-short field, this refusal has the dialog as its owner.
    if (f.countryIndex < 0 || f.countryIndex == kCountryPrompt || f.countryIndex == kCountrySeparator) {
        refusal = {edit ? "Please select a country from the list. Note: If you created an account via the website "
                          "your country may not be pre-loaded here."
                        : "Please select a country from the list.",
                   kMismatchCaption, true};
        return {};
    }
    body += "&Country=" + formEncode(f.countryName);
    // On success, refusal is left as it was passed in.
    return body;
}

std::string accountViewBody(const std::string& email, const std::string& password) {
    return "action=view" + store().versionSuffix + "&login=" + rawValue(email) + "&password=" + rawValue(password);
}

bool parseAccountView(const std::string& reply, AccountView& view) {
    std::vector<std::string> f = splitFields(reply, '\x01');
    // Any count other than nine fails and leaves view unchanged. Field 0 is not used, and fields 1
    // to 8 fill the view in its member order, so field 7 is the country and field 8 the user name.
    if (f.size() != 9) return false;
    view = {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
    return true;
}

std::string resendBody(const std::string& email) { return "action=resend&email=" + rawValue(email); }

AccountReply classifyAccountReply(const std::string& reply) {
    if (reply == "success") return AccountReply::Success;
    if (startsWith(reply, "Error: ")) return AccountReply::Refused;
    return AccountReply::Unknown;
}

}  // namespace orvane
