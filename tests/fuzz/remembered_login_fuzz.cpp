// The remembered login as the registry gives it back: any e-mail, scrambled
// password (an earlier version's form) and protected password values through
// readRememberedLogin, then the carrying over after a login; and a login
// saved, then read by the next run, comes back the same.
#include <string>

#include "account/remembered_login.h"
#include "account/scrambled_password.h"
#include "account/session.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const bool fromRegistry = mode & 1;
    const bool protectedForm = mode & 2;
    const std::string email = in.text();
    const std::string password = in.rest();

    // Unscrambling any text, and scrambling what comes out, is plain RC4:
    // the password's bytes come back up to the first NUL.
    const std::string unscrambled = orvane::unscramblePassword(password);
    FUZZ_CHECK(unscrambled.find('\0') == std::string::npos);
    FUZZ_CHECK(orvane::unscramblePassword(orvane::scramblePassword(unscrambled)) == unscrambled.substr(0, 1023));

    orvane::fuzz::Ports ports;
    if (fromRegistry) {
        ports.settings.values["email"] = email;
        ports.settings.values["password"] = password;
        // Any bytes as the protected value: whatever does not open is no password.
        if (protectedForm) ports.settings.binary["protectedpassword"] = password;
        const int result = orvane::readRememberedLogin();
        FUZZ_CHECK(result == 1 || result == -1);
        if (result != 1) {
            FUZZ_CHECK(orvane::session().email.empty() && orvane::session().password.empty());
            return 0;
        }
        const orvane::SessionState held = orvane::session();
        FUZZ_CHECK(orvane::usableCredentials(held.email, held.password));
        // The store accepts it: carried over or not, the next start reads the same login.
        orvane::upgradeRememberedLogin();
        orvane::session() = orvane::SessionState{};
        FUZZ_CHECK(orvane::readRememberedLogin() == 1);
        FUZZ_CHECK(orvane::session().email == held.email && orvane::session().password == held.password);
        return 0;
    }

    orvane::session().email = email;
    orvane::session().password = password;
    const int saved = orvane::saveRememberedLogin();
    if (!orvane::rememberedLoginFits(email, password)) {
        FUZZ_CHECK(saved != 1 && ports.settings.empty());
        return 0;
    }
    FUZZ_CHECK(saved == 1);
    FUZZ_CHECK(ports.settings.values.count("password") == 0);
    orvane::session() = orvane::SessionState{};
    const int read = orvane::readRememberedLogin();
    // The e-mail is a text value: it ends at its first NUL, and an empty one
    // reads as missing. The password is stored as bytes.
    const bool textual = email.find('\0') == std::string::npos;
    if (textual && orvane::usableCredentials(email, password)) {
        FUZZ_CHECK(read == 1);
        FUZZ_CHECK(orvane::session().email == email && orvane::session().password == password);
    } else if (!orvane::usableCredentials(email, password)) {
        FUZZ_CHECK(read == -1);
    }
    return 0;
}
