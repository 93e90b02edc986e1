// The remembered login in a real (Wine) registry, with the password protected
// by the real data protection API (CryptProtectData).
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "account/remembered_login.h"
#include "account/scrambled_password.h"
#include "account/session.h"
#include "platform/settings.h"
#include "win32/dpapi_protection.h"
#include "win32/registry_settings.h"
#include "wtest.h"

using namespace orvane;

namespace {

// Every test that calls setup() points the platform at these two objects, so the login functions
// read and write the real registry key and seal with the real data protection API.
RegistrySettings g_settings;
DpapiProtection g_protection;

// Deletes the whole settings key, so no value left by an earlier test is seen, and empties the
// session before each login test.
void setup() {
    platform().settings = &g_settings;
    platform().protection = &g_protection;
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    session() = SessionState{};
}

// One registry value as stored, read past the settings layer so a test can check its type and
// bytes; present stays false when the key or the value is missing.
struct RawValue {
    bool present = false;
    DWORD type = 0;
    std::string bytes;
};

// A value of the settings key as the registry holds it.
RawValue raw(const char* name) {
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // Queried twice: the first call, with no buffer, only reports type and size, and the second
    // fills bytes sized from it. The bytes may end in a stored NUL, which is why the email check
    // compares through c_str().
    if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(value.bytes.data()), &size);
        value.present = true;
    }
    RegCloseKey(key);
    return value;
}

// Plants a value as REG_BINARY straight into the key, past the settings layer. The key is only
// opened here, not created, so the tests call this after saveRememberedLogin has written to it.
void setRaw(const char* name, const std::string& bytes) {
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
    RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// The password's bytes in every form a reader could recognise: as typed, in
// UTF-16, as an earlier version scrambled it (hexadecimal text), and the
// scrambled bytes themselves.
std::vector<std::string> revealingForms(const std::string& password) {
    std::string wide;
    // UTF-16LE of ASCII text: each char is followed by a zero byte, e.g. "ab" becomes a, 0, b, 0.
    for (char c : password) wide += std::string{c, '\0'};
    const std::string hex = scramblePassword(password);
    std::string scrambledBytes;
    // Turns the hex text back into bytes two digits at a time, e.g. "4a" gives 0x4A; an odd last
    // digit is dropped by the i + 1 bound.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        scrambledBytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return {password, wide, hex, scrambledBytes};
}

// True if the blob opens with no entropy at all; the test that calls it requires false, meaning
// the user's key alone cannot open what DpapiProtection sealed.
bool opensWithoutOurEntropy(const std::string& sealed) {
    DATA_BLOB in = {static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
    DATA_BLOB out = {};
    // CRYPTPROTECT_UI_FORBIDDEN makes a blob that would need a prompt fail instead of showing a
    // dialog during an unattended test.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    // CryptUnprotectData allocates the opened bytes with LocalAlloc, so they are freed with
    // LocalFree.
    LocalFree(out.pbData);
    return true;
}

const char kEmail[] = "demo@orvane.test";

}  // namespace

WTEST(protection_round_trips_and_opens_only_with_our_entropy) {
    // Three secrets: plain text, a long one of 149 bytes, and one with an embedded NUL built with
    // an explicit length of 4, so the protection is shown to handle byte strings, not C strings.
    for (const std::string& secret : {std::string("demopass1"), std::string(149, 'p'), std::string("p\0ss", 4)}) {
        std::string sealed, again, opened;
        CHECK(g_protection.protect(secret, sealed));
        CHECK(g_protection.protect(secret, again));
        CHECK(sealed != again);  // salted anew each time: equal passwords give unequal blobs
        CHECK(g_protection.unprotect(sealed, opened));
        CHECK_EQ(opened, secret);
        CHECK(!opensWithoutOurEntropy(sealed));
        std::printf("    a secret of %u bytes is sealed in %u bytes\n", static_cast<unsigned>(secret.size()),
                    static_cast<unsigned>(sealed.size()));
    }
}

WTEST(damaged_blobs_do_not_open) {
    std::string sealed;
    CHECK(g_protection.protect("demopass1", sealed));
    // Four inputs that must not open: the last byte flipped, the blob cut by 10 bytes, an empty
    // string, and plaintext never sealed. opened is preset so each check shows a failed unprotect
    // leaves it untouched.
    std::string lastByte = sealed, cut = sealed.substr(0, sealed.size() - 10), opened = "untouched";
    lastByte.back() ^= 1;
    for (const std::string& damaged : {lastByte, cut, std::string(), std::string("demopass1")}) {
        CHECK(!g_protection.unprotect(damaged, opened));
        CHECK_EQ(opened, std::string("untouched"));
    }
}

WTEST(a_saved_login_holds_the_password_only_protected) {
    setup();
    const std::string password = "demopass1";
    session().email = kEmail;
    session().password = password;
    CHECK_EQ(saveRememberedLogin(), 1);

    // Read straight from the registry: the email stays a REG_SZ string, while the password lives
    // only under protectedpassword as a binary blob, never under the name password.
    const RawValue email = raw("email"), sealed = raw("protectedpassword");
    CHECK(email.present && email.type == REG_SZ);
    CHECK_EQ(std::string(email.bytes.c_str()), std::string(kEmail));  // plain text, as before
    CHECK(sealed.present && sealed.type == REG_BINARY);
    CHECK(!raw("password").present);
    for (const std::string& form : revealingForms(password)) CHECK(sealed.bytes.find(form) == std::string::npos);

    // Cleared so the read below can only get its values from the registry.
    session() = SessionState{};
    CHECK_EQ(readRememberedLogin(), 1);
    CHECK_EQ(session().email, std::string(kEmail));
    CHECK_EQ(session().password, password);
}

WTEST(a_login_an_earlier_version_remembered_is_carried_over) {
    setup();
    // Plants the earlier layout through the settings layer: the email and the scrambled password
    // under the name password, with no protected value.
    CHECK_EQ(g_settings.write("email", kEmail), 1);
    CHECK_EQ(g_settings.write("password", scramblePassword("demopass1")), 1);
    CHECK_EQ(readRememberedLogin(), 1);
    CHECK_EQ(session().password, std::string("demopass1"));

    upgradeRememberedLogin();  // as after the store accepted it
    // After the upgrade only the protected blob remains; it hides every form of the password and
    // reads back to the same one.
    CHECK(!raw("password").present);
    const RawValue sealed = raw("protectedpassword");
    CHECK(sealed.present && sealed.type == REG_BINARY);
    for (const std::string& form : revealingForms("demopass1")) CHECK(sealed.bytes.find(form) == std::string::npos);
    session() = SessionState{};
    CHECK_EQ(readRememberedLogin(), 1);
    CHECK_EQ(session().password, std::string("demopass1"));
}

WTEST(an_unreadable_protected_value_is_no_login) {
    setup();
    session().email = kEmail;
    session().password = "demopass1";
    CHECK_EQ(saveRememberedLogin(), 1);
    std::string damaged = raw("protectedpassword").bytes;
    damaged.back() ^= 1;
    // The second argument of CryptProtectData is only a description; no entropy is passed, so the
    // blob differs from what DpapiProtection seals.
    const std::string sealedElsewhere = [] {
        // Sealed with another entropy: as far as this program can tell, a
        // blob it did not seal.
        std::string plain = "demopass1";
        DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())}, out = {};
        CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return blob;
    }();
    for (const std::string& value : {damaged, sealedElsewhere}) {
        setRaw("protectedpassword", value);
        g_settings.write("password", scramblePassword("demopass1"));  // an old form beside it is not read either
        session() = SessionState{};
        // -1 with both session fields empty: an unopenable protected value yields no login, and
        // the stored email is not kept either.
        CHECK_EQ(readRememberedLogin(), -1);
        CHECK(session().email.empty() && session().password.empty());
    }
    // A binary value too long for the reader reads as absent.
    g_settings.remove("password");
    // One byte over kSettingMaxBytes; the old password was removed first, so nothing else could
    // supply a login.
    setRaw("protectedpassword", std::string(kSettingMaxBytes + 1, 'x'));
    session() = SessionState{};
    CHECK_EQ(readRememberedLogin(), -1);
    CHECK(session().email.empty() && session().password.empty());
}

WTEST(forget_removes_every_form) {
    setup();
    session().email = kEmail;
    session().password = "demopass1";
    CHECK_EQ(saveRememberedLogin(), 1);
    // An old scrambled value beside the saved login makes forgetting clear both forms; FolderPath
    // is an unrelated setting that must survive.
    g_settings.write("password", scramblePassword("demopass1"));
    g_settings.write("FolderPath", "C:\\Games");
    CHECK_EQ(forgetRememberedLogin(), 1);
    CHECK(!raw("email").present);
    CHECK(!raw("protectedpassword").present);
    CHECK(!raw("password").present);
    CHECK(raw("FolderPath").present);
    // Forgetting leaves the key in place, holding FolderPath, so the test deletes it itself.
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

WTEST_MAIN("remembered_login")
