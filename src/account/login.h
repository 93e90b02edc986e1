// Logging in and out.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvane {

enum class LoginMode { Login = 0, Logout = 1, Account = 2 };

// Said whenever the store did not answer a login check: the login itself may
// be right, and it is kept.
inline constexpr const char* kStoreUnreachable =
    "The Orvane store could not be reached. Please check your Internet connection and try again. Your login "
    "information has been kept.";

// Runs the login dialog modally; 1 after a successful login, 0 otherwise.
int openLoginDialog(Window owner);
// Login mode: checks the held login with the purchases request and opens the
// login dialog when it is missing or rejected; out receives the e-mail of a
// held or accepted login. Logout mode empties the session and the remembered
// login. Account mode opens the account dialog (with dialogParent as owner)
// and returns 0 when it closes.
int loginFlow(LoginMode mode, std::string& out);

}  // namespace orvane
