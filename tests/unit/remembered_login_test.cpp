// The remembered login in the settings key: the e-mail as text, the password
// protected (sealed by the fake protection here), and the scrambled form of
// earlier versions that is still read.
#include "account/remembered_login.h"

#include <cctype>
#include <map>
#include <string>

#include "account/scrambled_password.h"
#include "account/session.h"
#include "fakes.h"

namespace orvane::test {

TEST(ScrambledPassword, ScramblesToUpperCaseHexAndBack) {
    // Each password byte becomes two upper-case hex digits, so 8 characters give 16 digits and 3
    // give 6.
    std::string hex = scramblePassword("demopass");
    EXPECT_EQ(hex.size(), 16u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(unscramblePassword(hex), "demopass");
    EXPECT_EQ(scramblePassword("abc").size(), 6u);
    EXPECT_EQ(unscramblePassword(scramblePassword("abc")), "abc");
    // Lower-case hex reads back to the same password.
    std::string lower = hex;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(unscramblePassword(lower), "demopass");
    EXPECT_EQ(unscramblePassword(hex + "7"), "demopass");  // a lone digit at the end is ignored
}

// Nine characters give eighteen hex digits. The fixed expected text pins the scramble to one exact
// output, so any change to it would stop values already stored from reading back.
TEST(ScrambledPassword, IsRc4UnderTheFixedKey) {
    // Reference value computed independently with a textbook RC4.
    EXPECT_EQ(scramblePassword("demopass1"), "A0287402F294ED0CF8");
}

namespace {

using Values = std::map<std::string, std::string>;

class RememberedLoginTest : public AgentTest {
protected:
    // Replaces both the text values and the binary values of the fake settings key, so each case
    // starts from exactly what it lists.
    void store(const Values& text, const Values& binary) {
        settings.values = text;
        settings.binary = binary;
    }
};

// A 16-character e-mail, long enough to count as remembered.
const std::string kEmail = "demo@orvane.test";

}  // namespace

// What a start finds in the settings key, and the credentials it then holds.
TEST_F(RememberedLoginTest, ReadingTheRememberedLogin) {
    // A sealed value with the lowest bit of its middle byte flipped, so the fake protection
    // refuses to open it.
    const std::string damaged = [] {
        std::string s = FakeProtection::seal("dana", "demopass1");
        s[s.size() / 2] ^= 1;
        return s;
    }();
    // Rules shown by the cases: the protected form wins over the scrambled one; an unreadable
    // protected value is not replaced by a scrambled one beside it; a 7-character password or a
    // 5-character e-mail counts as nothing usable.
    const struct Case {
        const char* what;
        Values text, binary;
        int result;
        std::string password;  // held afterwards (the e-mail is kEmail exactly when the result is 1)
    } cases[] = {
        {"the protected form", {{"email", kEmail}}, {{"protectedpassword", FakeProtection::seal("dana", "demopass1")}},
         1, "demopass1"},
        {"an earlier version's scrambled form", {{"email", kEmail}, {"password", scramblePassword("demopass1")}}, {},
         1, "demopass1"},
        {"both: the protected one is the password",
         {{"email", kEmail}, {"password", scramblePassword("oldpass99")}},
         {{"protectedpassword", FakeProtection::seal("dana", "demopass1")}}, 1, "demopass1"},
        {"sealed for another user", {{"email", kEmail}},
         {{"protectedpassword", FakeProtection::seal("alex", "demopass1")}}, -1, ""},
        {"damaged", {{"email", kEmail}}, {{"protectedpassword", damaged}}, -1, ""},
        {"unreadable, with a scrambled form beside it",
         {{"email", kEmail}, {"password", scramblePassword("demopass1")}},
         {{"protectedpassword", FakeProtection::seal("alex", "demopass1")}}, -1, ""},
        {"a protected password of 7 characters", {{"email", kEmail}},
         {{"protectedpassword", FakeProtection::seal("dana", "seven77")}}, -1, ""},
        {"an e-mail of 5 characters", {{"email", "a@b.c"}},
         {{"protectedpassword", FakeProtection::seal("dana", "demopass1")}}, -1, ""},
        {"no password", {{"email", kEmail}}, {}, -1, ""},
        {"nothing", {}, {}, -1, ""},
    };
    // Each case restarts and plants its settings and a different held e-mail, so a failed read is
    // seen to clear that e-mail.
    for (const Case& c : cases) {
        restart();
        store(c.text, c.binary);
        session().email = "held@orvane.test";
        // 1 means the credentials were read, and -1 means the key exists but holds nothing usable;
        // 0 is for a missing key (below).
        EXPECT_EQ(readRememberedLogin(), c.result) << c.what;
        EXPECT_EQ(session().email, c.result == 1 ? kEmail : "") << c.what;
        EXPECT_EQ(session().password, c.password) << c.what;
        // credentialsAccepted follows the result, so a failed read leaves no credentials accepted.
        EXPECT_EQ(session().credentialsAccepted, c.result == 1) << c.what;
        // Reading never rewrites the key; even a scrambled form beside a readable protected one is
        // left in place.
        EXPECT_EQ(settings.values, c.text) << c.what << ": reading changes nothing";
        EXPECT_EQ(settings.binary, c.binary) << c.what << ": reading changes nothing";
    }
    restart();
    // A settings key that does not exist reads as 0, kept apart from -1.
    settings.keyExists = false;
    EXPECT_EQ(readRememberedLogin(), 0);
}

// Saving, forgetting, and the carrying over after a login the store accepted
// (upgradeRememberedLogin): the settings before and after.
TEST_F(RememberedLoginTest, SavingForgettingAndCarryingOverTheOldForm) {
    // Upgrade returns nothing, so the result field of its cases is never checked.
    enum Action { Save, Forget, Upgrade };
    // What saving demopass1 must write.
    const std::string protectedDemo = FakeProtection::seal("dana", "demopass1");
    const std::string scrambledDemo = scramblePassword("demopass1");
    // Rules shown by the cases: saving writes the e-mail as text and the sealed password as
    // binary, and drops an older e-mail and scrambled password; a failed save writes nothing and
    // keeps what was stored; e-mails up to 254 characters and passwords up to 1023 are saved, one
    // more is refused; forgetting removes every login value, keeps other settings such as
    // FolderPath, and succeeds with nothing to remove.
    const struct Case {
        const char* what;
        Action action;
        std::string email, password;  // held
        Values text, binary;          // before
        int result;                   // of Save and Forget
        Values textAfter, binaryAfter;
        // protection set to false makes the fake unable to seal, as on a computer where passwords
        // cannot be protected.
        bool protection = true;
    } cases[] = {
        {"save", Save, kEmail, "demopass1", {}, {}, 1, {{"email", kEmail}}, {{"protectedpassword", protectedDemo}}},
        {"save over an earlier version's form", Save, kEmail, "demopass1",
         {{"email", "old@orvane.test"}, {"password", scramblePassword("oldpass99")}}, {}, 1, {{"email", kEmail}},
         {{"protectedpassword", protectedDemo}}},
        {"save a password that cannot be protected: nothing written, nothing lost", Save, kEmail, "demopass1",
         {{"email", kEmail}, {"password", scrambledDemo}}, {}, -1, {{"email", kEmail}, {"password", scrambledDemo}},
         {}, false},
        {"save an e-mail too long to read back", Save, std::string(255, 'e'), "demopass1", {}, {}, -1, {}, {}},
        {"save the longest e-mail and password", Save, std::string(254, 'e'), std::string(1023, 'p'), {}, {}, 1,
         {{"email", std::string(254, 'e')}},
         {{"protectedpassword", FakeProtection::seal("dana", std::string(1023, 'p'))}}},
        {"save a password too long", Save, kEmail, std::string(1024, 'p'), {}, {}, -1, {}, {}},
        {"forget every form", Forget, kEmail, "demopass1",
         {{"email", kEmail}, {"password", scrambledDemo}, {"FolderPath", "D:\\Games"}},
         {{"protectedpassword", protectedDemo}}, 1, {{"FolderPath", "D:\\Games"}}, {}},
        {"forget nothing", Forget, "", "", {}, {}, 1, {}, {}},
        {"carry the held login over", Upgrade, kEmail, "demopass1", {{"email", kEmail}, {"password", scrambledDemo}},
         {}, 0, {{"email", kEmail}}, {{"protectedpassword", protectedDemo}}},
        {"another e-mail stays scrambled", Upgrade, "other@orvane.test", "demopass1",
         {{"email", kEmail}, {"password", scrambledDemo}}, {}, 0, {{"email", kEmail}, {"password", scrambledDemo}},
         {}},
        {"another password stays scrambled", Upgrade, kEmail, "newpass99",
         {{"email", kEmail}, {"password", scrambledDemo}}, {}, 0, {{"email", kEmail}, {"password", scrambledDemo}},
         {}},
        {"a scrambled value beside a protected one goes", Upgrade, kEmail, "demopass1",
         {{"email", kEmail}, {"password", scramblePassword("oldpass99")}}, {{"protectedpassword", protectedDemo}}, 0,
         {{"email", kEmail}}, {{"protectedpassword", protectedDemo}}},
        {"no protection: the scrambled form stays", Upgrade, kEmail, "demopass1",
         {{"email", kEmail}, {"password", scrambledDemo}}, {}, 0, {{"email", kEmail}, {"password", scrambledDemo}},
         {}, false},
    };
    for (const Case& c : cases) {
        restart();
        store(c.text, c.binary);
        // Set before the action, so that Save and Upgrade see it.
        protection.available = c.protection;
        session().email = c.email;
        session().password = c.password;
        // Upgrade replaces the scrambled form only when it decodes to the held e-mail and password
        // and protection works; a scrambled value beside a protected one is dropped even when it
        // does not match.
        switch (c.action) {
        case Save:
            EXPECT_EQ(saveRememberedLogin(), c.result) << c.what;
            break;
        case Forget:
            EXPECT_EQ(forgetRememberedLogin(), c.result) << c.what;
            break;
        case Upgrade:
            upgradeRememberedLogin();
            break;
        }
        EXPECT_EQ(settings.values, c.textAfter) << c.what;
        EXPECT_EQ(settings.binary, c.binaryAfter) << c.what;
        // No action changes the held e-mail and password.
        EXPECT_EQ(session().email, c.email) << c.what << ": the held login stays";
        EXPECT_EQ(session().password, c.password) << c.what << ": the held login stays";
    }
}

TEST_F(RememberedLoginTest, ASettingsKeyThatCannotBeWrittenStoresNothing) {
    session().email = kEmail;
    session().password = "demopass1";
    // An existing key that refuses writes gives -1.
    settings.writable = false;
    EXPECT_EQ(saveRememberedLogin(), -1);
    // A missing key that cannot be created gives 0, and in both cases nothing is stored.
    settings.keyExists = false;
    settings.creatable = false;
    EXPECT_EQ(saveRememberedLogin(), 0);
    EXPECT_TRUE(settings.empty());
}

}  // namespace orvane::test
