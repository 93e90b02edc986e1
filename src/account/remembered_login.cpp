#include "account/remembered_login.h"

#include <optional>

#include "account/scrambled_password.h"
#include "account/session.h"
#include "platform/diag_log.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace orvane {

namespace {

// The longest password remembered: its protected form stays well inside a
// binary setting.
constexpr std::size_t kRememberedPasswordMaxChars = 1023;

// The remembered password: empty when none is stored, nothing when the
// stored one cannot be read. The protected value, when there is one, is the
// password: one that does not open (sealed for another user or on another
// computer, or damaged) cannot be read, and never falls back on a scrambled
// value that an earlier version may have left beside it.
std::optional<std::string> rememberedPassword(Settings& settings) {
    std::string sealed;
    settings.readBytes(kProtectedPasswordValue, sealed);
    if (!sealed.empty()) {
        std::string password;
        Protection* protection = platform().protection;
        if (!protection || !protection->unprotect(sealed, password)) return std::nullopt;
        return password;
    }
    std::string hex;
    settings.read(kScrambledPasswordValue, hex);
    return hex.empty() ? std::string() : unscramblePassword(hex);
}

}  // namespace

bool usableCredentials(const std::string& email, const std::string& password) {
    return email.size() >= 6 && password.size() >= 8;
}

bool rememberedLoginFits(const std::string& email, const std::string& password) {
    return email.size() <= kSettingMaxChars && password.size() <= kRememberedPasswordMaxChars;
}

int saveRememberedLogin() {
    Settings* settings = platform().settings;
    if (!settings) return kSettingNoKey;
    // Values that could never be read back are not stored at all, so that
    // neither half of the login is left behind; nor is a password that cannot
    // be protected (it is never stored in a weaker form instead).
    if (!rememberedLoginFits(session().email, session().password)) return kSettingNotSet;
    std::string sealed;
    Protection* protection = platform().protection;
    if (!protection || !protection->protect(session().password, sealed) || sealed.empty() ||
        sealed.size() > kSettingMaxBytes) {
        logEvent(LogEvent::Failure, {{"where", "remembered-login"}, {"what", "the password could not be protected"}});
        return kSettingNotSet;
    }
    int result = settings->write(kRememberedEmailValue, session().email);
    if (result == kSettingStored) result = settings->writeBytes(kProtectedPasswordValue, sealed);
    // The protected password now stands in for an earlier version's scrambled one.
    if (result == kSettingStored)
        settings->remove(kScrambledPasswordValue);
    else
        logEvent(LogEvent::Failure,
                 {{"where", "remembered-login"}, {"what", "the login was not stored"}, {"code", result}});
    return result;
}

std::string rememberedEmail() {
    std::string email;
    if (Settings* settings = platform().settings) settings->read(kRememberedEmailValue, email);
    return email;
}

int forgetRememberedLogin() {
    if (Settings* settings = platform().settings) {
        settings->remove(kRememberedEmailValue);
        settings->remove(kProtectedPasswordValue);
        settings->remove(kScrambledPasswordValue);
    }
    return 1;
}

int readRememberedLogin() {
    Settings* settings = platform().settings;
    std::string email;
    if (!settings || settings->read(kRememberedEmailValue, email) == 0) return 0;
    const std::optional<std::string> password = rememberedPassword(*settings);
    session().email = email;
    if (password && !password->empty()) session().password = *password;
    if (password && usableCredentials(session().email, session().password)) {
        session().credentialsAccepted = true;
        return 1;
    }
    session().email.clear();
    session().password.clear();
    return -1;
}

void upgradeRememberedLogin() {
    Settings* settings = platform().settings;
    std::string hex;
    if (!settings || settings->read(kScrambledPasswordValue, hex) == 0 || hex.empty()) return;
    std::string sealed;
    settings->readBytes(kProtectedPasswordValue, sealed);
    if (!sealed.empty()) {
        settings->remove(kScrambledPasswordValue);
        return;
    }
    // Only the login the store has just accepted is carried over: a scrambled
    // value of another login stays as it is until that one is remembered
    // anew or forgotten.
    if (rememberedEmail() == session().email && unscramblePassword(hex) == session().password)
        saveRememberedLogin();
}

}  // namespace orvane
