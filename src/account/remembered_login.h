// The login remembered between runs, in the settings key: the e-mail as typed
// (text value "email") and the password as Windows protects it for the
// current user (binary value "protectedpassword", see the Protection port).
// A login remembered by an earlier version keeps its password scrambled in
// the text value "password" (scrambled_password.h): it is still read, and
// stored again protected once the store has accepted it.
#pragma once

#include <string>

namespace orvane {

inline constexpr const char* kRememberedEmailValue = "email";
inline constexpr const char* kProtectedPasswordValue = "protectedpassword";
inline constexpr const char* kScrambledPasswordValue = "password";

// Whether a login can be remembered: the e-mail must fit a setting (254
// characters) and the password have at most 1023 characters.
bool rememberedLoginFits(const std::string& email, const std::string& password);

// 1 both values stored (and the scrambled form gone), -1 a value could not be
// set (or the login does not fit or cannot be protected, and nothing was
// written), 0 no settings key.
int saveRememberedLogin();
// The e-mail of the remembered login; empty when none is stored.
std::string rememberedEmail();
// Deletes the e-mail and the password in every form; always 1.
int forgetRememberedLogin();
// 1 usable credentials read (now held), -1 missing, too short or a protected
// password that does not open (held ones emptied), 0 no settings key.
int readRememberedLogin();
// After the store accepted the held login: a remembered login still in the
// scrambled form is stored again protected when it is the held one, and a
// scrambled value beside a protected one (never read) is removed.
void upgradeRememberedLogin();

// An e-mail of at least 6 and a password of at least 8 characters.
bool usableCredentials(const std::string& email, const std::string& password);

}  // namespace orvane
