// The customer's session: credentials, login state and the account's
// purchases. Owned by the account subsystem; logout empties it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "account/purchase_list.h"

namespace orvane {

inline constexpr std::size_t kWelcomeNameChars = 149;

struct SessionState {
    std::string email, password;  // plain in memory; too short means no credentials
    std::string userName;
    std::string taxRate;          // the account's tax rate as decimal text (0.0825)
    std::string loginEmail;       // at most 149 characters
    std::string welcomeName;      // at most kWelcomeNameChars, shown after "Welcome "
    bool credentialsAccepted = false;
    bool loggedIn = false;        // the last purchases request was a success
    int accountVerified = 0;
    int loginDialogOpen = 0;      // 1 while the login flow's dialog is on screen
    bool welcomeShown = false;
    PurchaseList purchases;       // one "*"-separated record each, in reply order
};

SessionState& session();

}  // namespace orvane
