// The store account's requests: the form that creates or updates an account,
// the view of an account's details, the verification mail, and what the
// account script's replies mean.
#pragma once

#include <string>

namespace orvane {

enum class AccountMode { Create, Edit };

// What the account dialog's fields hold when the form is sent, as typed.
struct AccountFields {
    std::string firstName, lastName, street, city, state, zip;
    std::string email, emailRepeat;
    std::string password, passwordRepeat;  // a new password; in edit mode empty keeps the old one
    std::string userName;
    std::string currentPassword;  // edit mode only
    int countryIndex = -1;        // the selected entry of the country box, -1 for none
    std::string countryName;      // that entry's text
};

// A check of the form that failed: the message to show. Too-short fields are
// reported without an owner, the other checks with the account dialog as owner.
struct FormRefusal {
    std::string text;
    std::string caption;
    bool ownedByDialog = false;
};

// The body of the "new" (create) or "update" (edit) request, or an empty text
// when a check failed; refusal then says why. Names, address and e-mail are
// form-encoded; the held e-mail and the passwords go as raw values.
std::string buildAccountForm(const AccountFields& fields, AccountMode mode, const std::string& heldEmail,
                             FormRefusal& refusal);

// The account's details as the view request gives them.
struct AccountView {
    std::string firstName, lastName, street, city, state, zip, country, userName;
};

// "action=view" with the held login.
std::string accountViewBody(const std::string& email, const std::string& password);
// True when the reply holds exactly the nine fields of an account (cut at
// the byte 0x01); view then receives them.
bool parseAccountView(const std::string& reply, AccountView& view);

// "action=resend" and the e-mail, without the version suffix.
std::string resendBody(const std::string& email);

// What a reply of the account script to a new or update request means.
enum class AccountReply {
    Success,      // exactly "success"
    Refused,      // "Error: " and the store's own message, shown as it is
    Unknown,  // anything else, an empty reply included
};
AccountReply classifyAccountReply(const std::string& reply);

inline constexpr const char* kUnspecifiedAccountError = "Unspecified error. Please try again or contact support";

}  // namespace orvane
