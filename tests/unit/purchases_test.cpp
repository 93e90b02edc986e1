#include "account/purchases.h"

#include "account/remembered_login.h"
#include "account/scrambled_password.h"
#include "fakes.h"

namespace orvane::test {

namespace {

class PurchasesTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        session().email = "demo@orvane.test";
        session().password = "demopass1";
    }
};

const char kRecord[] = "abc01*Sky Pack*Setup.exe*2.1*1048576*a*b*c*d*US*e*29.99*f*ORD-1001";

}  // namespace

TEST_F(PurchasesTest, SendsTheBodyWithRawValues) {
    fetchPurchases();
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_TRUE(transport.requests[0].secure);
    EXPECT_EQ(transport.requests[0].body,
              "action=getpurchases&version=2.11&tamo=2&email=demo@orvane.test&password=demopass1&vendorid=tolstd");

    // Only what a form parser would change is escaped: "+" would arrive as a
    // blank, "&" and "%" would cut or garble the password.
    transport.requests.clear();
    session().email = "a+b@x.test";
    session().password = "p&ss%word1";
    fetchPurchases();
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].body,
              "action=getpurchases&version=2.11&tamo=2&email=a%2bb@x.test&password=p%26ss%25word1&vendorid=tolstd");
}

TEST_F(PurchasesTest, SuccessTakesTheHeaderAndOneRecordPerRow) {
    transport.reply("/orvanepurchase1.asp",
                    std::string("success*Dana Demo*x*0.0825*1|X") + kRecord + "|Ydef02*Other*VOUCHER*1*0*a*b*c*d*US*e*0*f*2");
    EXPECT_EQ(fetchPurchases(), 2);
    EXPECT_TRUE(session().loggedIn);
    EXPECT_EQ(session().userName, "Dana Demo");
    EXPECT_EQ(session().taxRate, "0.0825");
    EXPECT_EQ(session().accountVerified, 1);
    ASSERT_EQ(session().purchases.size(), 2u);
    EXPECT_EQ(session().purchases[0], kRecord);
}

TEST_F(PurchasesTest, ARateThatIsNoRateStillLogsInWithThePurchases) {
    // Purchases are refused where they start (Add to Cart, Checkout); the
    // library and its downloads stay the customer's.
    transport.reply("/orvanepurchase1.asp", std::string("success*Dana Demo*x*-0.5*1|X") + kRecord);
    EXPECT_EQ(fetchPurchases(), 1);
    EXPECT_TRUE(session().loggedIn);
    EXPECT_EQ(session().taxRate, "-0.5");
    std::string out;
    EXPECT_EQ(lookupPurchase("abc01", out), kOwned);
}

TEST_F(PurchasesTest, RowsTooShortToNameAFileAreSkipped) {
    transport.reply("/orvanepurchase1.asp", std::string("success*Dana*x*0*0|X") + kRecord + "|X|Xonly*two|");
    EXPECT_EQ(fetchPurchases(), 1);
    std::string out;
    EXPECT_EQ(lookupPurchase("only", out), 0);
}

TEST_F(PurchasesTest, RepliesOtherThanSuccess) {
    struct Case {
        std::string reply;
        int result;
        bool loggedIn;
    } cases[] = {
        {"Error: 2*Erin Empty*x*0.0700*1", 0, true},
        {"Error:2*Erin Empty*x*0.0700*1", -4, false},
        {"", -4, false},
        {"<!DOCTYPE html>", -4, false},
        {"Successful", -4, false},
        // A success that greets nobody is no login, and owns nothing.
        {std::string("success|X") + kRecord, -4, false},
        {std::string("success**x*0.07*1|X") + kRecord, -4, false},
        {std::string("success*Dana|X") + kRecord, -4, false},
        {"Error: 2", -4, false},
    };
    for (const Case& c : cases) {
        session().loggedIn = true;
        session().accountVerified = 0;
        transport.reply("/orvanepurchase1.asp", c.reply);
        EXPECT_EQ(fetchPurchases(), c.result) << c.reply;
        EXPECT_EQ(session().loggedIn, c.loggedIn) << c.reply;
        EXPECT_TRUE(session().purchases.empty());
    }
    EXPECT_EQ(session().email, "demo@orvane.test");  // kept for the next attempt
}

TEST_F(PurchasesTest, EmptyAccountTakesNameTaxAndVerifiedFromTheReply) {
    transport.reply("/orvanepurchase1.asp", "Error: 2*Erin Empty*x*0.0700*1");
    EXPECT_EQ(fetchPurchases(), 0);
    EXPECT_EQ(session().userName, "Erin Empty");
    EXPECT_EQ(session().taxRate, "0.0700");
    EXPECT_EQ(session().accountVerified, 1);
}

// The verified flag is the store's latest answer: an account it reports as
// not verified, or a rejected login, clears what an earlier login set; only
// a store that did not answer leaves it as it was.
TEST_F(PurchasesTest, TheVerifiedFlagFollowsTheLatestAnswer) {
    struct Case {
        const char* reply;  // nullptr: the store does not answer
        int verified;
    } cases[] = {
        {"success*Nico New*x*0.1300*0", 0},
        {"Error: 2*Nico New*x*0.1300*0", 0},
        {"Error:1 invalid login", 0},
        {"success*Dana Demo*x*0.0825*1", 1},
        {nullptr, 1},
    };
    for (const Case& c : cases) {
        restart();
        session().email = "demo@orvane.test";
        session().password = "demopass1";
        session().accountVerified = 1;  // an earlier login of this run
        transport.offline = !c.reply;
        if (c.reply) transport.reply("/orvanepurchase1.asp", c.reply);
        fetchPurchases();
        EXPECT_EQ(session().accountVerified, c.verified) << (c.reply ? c.reply : "<no answer>");
    }
}


TEST_F(PurchasesTest, RejectionForgetsTheRememberedLoginInEveryFormAndTheHeldCredentials) {
    remember("demo@orvane.test", "demopass1");
    settings.values["password"] = scramblePassword("demopass1");  // an earlier version's, left beside it
    transport.reply("/orvanepurchase1.asp", "Error:1");
    EXPECT_EQ(fetchPurchases(), -3);
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(session().email, "");
    EXPECT_EQ(session().password, "");
}

// Every answer that logs the customer in carries a login remembered by an
// earlier version over into the protected form; other answers leave it.
TEST_F(PurchasesTest, ALoginTheStoreAcceptsIsRememberedProtectedFromThenOn) {
    const struct {
        const char* reply;
        bool loggedIn;
    } cases[] = {
        {"success*Dana Demo*x*0.07*1", true},
        {"Error: 2*Erin Empty*x*0.0700*1", true},
        {"success*", false},
        {"", false},
    };
    for (const auto& c : cases) {
        restart();  // the store ready, demo@orvane.test / demopass1 held
        rememberScrambled("demo@orvane.test", "demopass1");
        transport.reply("/orvanepurchase1.asp", c.reply);
        fetchPurchases();
        EXPECT_EQ(session().loggedIn, c.loggedIn) << c.reply;
        if (c.loggedIn) {
            EXPECT_EQ(settings.values.count("password"), 0u) << c.reply;
            EXPECT_EQ(settings.binary["protectedpassword"], sealed("demopass1")) << c.reply;
        } else {
            EXPECT_EQ(settings.values["password"], scramblePassword("demopass1")) << c.reply;
            EXPECT_TRUE(settings.binary.empty()) << c.reply;
        }
    }
}

TEST_F(PurchasesTest, RefusalsSendNothing) {
    session().email = "a@b.c";  // 5 characters
    EXPECT_EQ(fetchPurchases(), -2);
    session().email = "demo@orvane.test";
    session().password = "seven77";
    EXPECT_EQ(fetchPurchases(), -2);
    store().storeReady = false;
    EXPECT_EQ(fetchPurchases(), -1);
    EXPECT_TRUE(transport.requests.empty());
}

TEST_F(PurchasesTest, LookupIgnoresLetterCaseAndVouchers) {
    session().loggedIn = true;
    session().purchases = {"ABC01*Sky Pack*Setup.exe*2.1", "v1*Voucher*VOUCHER*1", "v2*Lower voucher*voucher*1"};
    std::string out = "untouched";
    EXPECT_EQ(lookupPurchase("abc01", out), 1);
    EXPECT_EQ(out, "ABC01*Sky Pack*Setup.exe*2.1");
    EXPECT_EQ(lookupPurchase("v1", out), 0);
    EXPECT_EQ(lookupPurchase("V2", out), 1);  // only the exact word marks a voucher
    EXPECT_EQ(lookupPurchase("zzz", out), 0);
    EXPECT_EQ(lookupPurchase("", out), -2);
    session().loggedIn = false;
    EXPECT_EQ(lookupPurchase("abc01", out), -1);
}

// The answer that a list fill asks for is exactly the lookup's.
TEST_F(PurchasesTest, TheListsAnswerIsTheLookups) {
    session().purchases = {"ABC01*Sky Pack*Setup.exe*2.1", "v1*Voucher*VOUCHER*1", "v2*Lower voucher*voucher*1",
                           "short*row"};
    for (bool loggedIn : {true, false}) {
        session().loggedIn = loggedIn;
        for (const char* id : {"abc01", "ABC01", "v1", "V2", "zzz", "", "short"}) {
            std::string out;
            EXPECT_EQ(ownership(id), lookupPurchase(id, out)) << id << " logged in " << loggedIn;
        }
    }
}

}  // namespace orvane::test
