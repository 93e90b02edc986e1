/*
 * Exercises the coupon flow through the test fakes: the checks and request body of requestCoupon,
 * the price-text validators, and the applyCoupon sequence of question box, code entry dialog and
 * store reply, and where an accepted price lands. CouponTest starts each test from the fixture's
 * logged-in session, with harbor and its bundle listed and harbor shown as the selected product.
 * Tests that loop over cases call restart() before each case and then script it again. Replies are
 * queued per path on transport, and ui.boxAnswers and ui.dialogScripts play the customer's
 * answers. Each case then checks what changed in catalog().selected, harbor's catalog entry, the
 * cart and the host's captions.
 */
#include <string>
#include <vector>

#include "commerce/cart_commands.h"
#include "commerce/coupon_dialog.h"
#include "commerce/coupons.h"
#include "commerce_fixture.h"
#include "coupon_dialog_ids.h"

namespace orvane::test {
namespace {

constexpr Window kMain = FakeUi::kMain;
// Replies for coupon requests are registered under this path, and requestCoupon's request shows up
// in transport.requests.
const std::string kCouponPath = "/orvanecoupon1.asp";
const std::string kQuestion =
    "Would you like us to auto-lookup an available coupon or enter one manually?\r\n\r\nNote: Auto-Lookup applies "
    "only to upgrade discounts that are associated with a previous purchase.";
// Put before a store's "failed|" message unless the message itself begins with "We":
// "failed|expired" is shown as this prefix plus "expired", but "failed|We could not find…" is
// shown bare.
const std::string kServerPrefix = "There was an error applying the coupon. The message received from the server is:\r\n\r\n";
const std::string kInvalid = "The selected coupon has an invalid configuration. Please contact support.";
const std::string kSelectedError = "There was an error applying the selected coupon.";
const std::string kEnterValid = "Please enter a valid coupon code.";

// The request body expected for the fixture's credentials, with the keys in this order; an
// automatic lookup sends coupon=auto instead of a typed code.
std::string body(const std::string& product, const std::string& coupon) {
    return "email=erin@orvane.test&password=emptypass&vendorid=tolstd&productid=" + product + "&coupon=" + coupon +
           "&version=2.11&tamo=2";
}

class CouponTest : public CommerceTest {
protected:
    // Replaced in SetUp, so the recorded captions and counters start empty in each test.
    RecordingCommerceHost host;
    int harbor = 0;

    void SetUp() override {
        CommerceTest::SetUp();
        host = RecordingCommerceHost{};
        // The index of harbor in catalog().products; showing it makes it the selected product that
        // applyCoupon acts on.
        harbor = listHarbor();
        show(harbor);
    }
    // The customer types code into the entry box and presses Submit (or
    // cancels when code is nullptr).
    void typeCode(const char* code) {
        // Runs when the coupon dialog opens. It captures the pointer, so the code must outlive
        // applyCoupon; the string literals used here do.
        ui.dialogScripts[IDD_COUPON] = [code](Window d, DialogLogic& logic) {
            // A null code presses Cancel instead of typing anything.
            if (!code) return logic.onCommand(d, IDC_COUPON_CANCEL, kBnClicked), 0;
            platform().ui->setText(d, IDC_COUPON_CODE, code);
            // Sends the edit-change notification that typing produces; that notification is what
            // updates the preview.
            logic.onCommand(d, IDC_COUPON_CODE, kEnChange);
            logic.onCommand(d, IDC_COUPON_SUBMIT, kBnClicked);
            return 1;
        };
    }
    void applyTyped(const char* code) {
        // Answering No to the question box leads to manual entry, while Yes (in applyAuto) starts
        // the automatic lookup without a dialog.
        ui.boxAnswers = {kIdNo};
        typeCode(code);
        applyCoupon(host);
    }
    void applyAuto() {
        ui.boxAnswers = {kIdYes};
        applyCoupon(host);
    }
    // Harbor's catalog entry, which is separate from catalog().selected; a coupon can change the
    // selected product while leaving the entry as it was.
    const ProductEntry& entry() { return catalog().products[static_cast<std::size_t>(harbor)]; }
};

// Each refusal returns before anything is sent and still clears the reply. With the store not
// ready and the password still short, the store error is the one returned, so that check comes
// before the credentials check.
TEST_F(CouponTest, RequestRefusesBeforeSendingAndOtherwiseSendsTheKeysInOrder) {
    std::string reply = "stale";
    EXPECT_EQ(requestCoupon(reply, "harbor", "abc"), kCouponTooShort);
    EXPECT_EQ(reply, "");
    session().password = "short";
    EXPECT_EQ(requestCoupon(reply, "harbor", "SAVE10"), kCouponNoCredentials);
    store().storeReady = false;
    EXPECT_EQ(requestCoupon(reply, "harbor", "SAVE10"), kCouponStoreNotReady);
    EXPECT_EQ(transport.requests.size(), 0u);

    store().storeReady = true;
    // The '&' and '%' in the password must arrive as %26 and %25, or they would split or corrupt
    // the form fields.
    session().password = "p&ss%word1";
    const std::string longMessage = "failed|" + std::string(400, 'x');
    transport.reply(kCouponPath, longMessage);
    // On success the return value is the reply's length: 407 here, that is 7 for "failed|" plus
    // 400.
    EXPECT_EQ(requestCoupon(reply, "harbor", "SAVE10"), static_cast<int>(longMessage.size()));
    EXPECT_EQ(reply, longMessage) << "the whole reply, however long";
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_TRUE(transport.requests[0].secure);
    EXPECT_EQ(transport.requests[0].body,
              "email=erin@orvane.test&password=p%26ss%25word1&vendorid=tolstd&productid=harbor&coupon=SAVE10"
              "&version=2.11&tamo=2");
}

// In every chargeable case the text is digits, a dot and two decimals, no larger than 999.99. A
// sign, an exponent, a leading space, anything over 999.99 or text under four characters may still
// pass isPriceText but is not chargeable. A trailing space or a second dot fails both checks.
TEST(CouponPrices, PriceTextAndChargeablePrice) {
    struct Case {
        const char* text;
        bool price, chargeable;
    } cases[] = {
        {"12.50", true, true},   {"0.00", true, true},       {"999.99", true, true},
        {"12.50 ", false, false}, {"abc", false, false},     {"", false, false},
        {"free", false, false},  {"-1.00", true, false},     {"1000.00", true, false},
        {"1e2", true, false},    {" 5.00", true, false},     {"12.5.0", false, false},
        // Prices, but shorter than a cart item's price field takes.
        {"0", true, false},      {"7", true, false},         {"0.0", true, false},
        {"00", true, false},     {".49", true, false},       {"5.0", true, false},
    };
    for (const Case& c : cases) {
        // Quoting the text keeps the empty case readable in failure output.
        EXPECT_EQ(isPriceText(c.text), c.price) << '"' << c.text << '"';
        EXPECT_EQ(isChargeablePrice(c.text), c.chargeable) << '"' << c.text << '"';
    }
}

// Bundles take no coupons, and neither does a product the cart holds as a
// bundle's member: it is charged its part of the bundle, and a coupon there
// could only change that part without the code ever reaching the store.
TEST_F(CouponTest, BundlesAndTheirMembersInTheCartTakeNoCoupons) {
    struct Case {
        const char* id;
        bool bundleInCart;
    } cases[] = {{"bndl-harbordlc", false}, {"BNDL-Harbordlc", false}, {"harbordlc2", true}};
    for (const Case& c : cases) {
        restart();
        // Adding the bundle puts its members in the cart, which is what makes harbordlc2 a bundle
        // member there.
        if (c.bundleInCart) ASSERT_EQ(cartAdd("bndl-harbordlc", "Bundle", "6.73", "", "US", ""), kCartAdded);
        const auto before = commerce().cart;
        catalog().selected.productId = c.id;
        applyCoupon(host);
        // Exactly one box: the refusal comes before the question box is ever shown.
        ASSERT_EQ(ui.boxes.size(), 1u) << c.id;
        EXPECT_EQ(lastBox().text, "Coupons or vouchers cannot be applied to bundles.");
        EXPECT_EQ(lastBox().caption, "Coupon Error");
        EXPECT_EQ(lastBox().style, kMbIconExclamation);
        EXPECT_EQ(transport.requests.size(), 0u) << c.id;
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(commerce().cart[i].price, before[i].price) << c.id;
    }
}

// A coupon never raises a price the cart already holds: the item, the
// product and its entry stay as they were, and the customer is told.
TEST_F(CouponTest, ACouponAboveThePriceInTheCartChangesNothing) {
    // Harbor is in the cart at its sale price of 7.50, so an 8.00 coupon would raise the price it
    // is charged.
    ASSERT_EQ(cartAdd("harbor", "Harbor Lights", "7.50", "", "US", "bndl-harbordlc"), kCartAdded);
    transport.reply(kCouponPath, "success|8.00");
    applyTyped("SAVE10");
    EXPECT_EQ(lastBox().text,
              "The coupon's price of $8.00 is not lower than the price of $7.50 your cart already holds for this "
              "product. Your cart keeps its price.");
    EXPECT_EQ(lastBox().caption, "Coupon Error");
    EXPECT_EQ(lastBox().style, kMbIconExclamation);
    EXPECT_EQ(lastBox().owner, kMain);
    const CartItem& item = commerce().cart[0];
    EXPECT_EQ(item.price, "7.50");
    EXPECT_EQ(item.couponCode, "");
    // The selected product keeps its list price of 10.00, not the 7.50 the cart holds.
    EXPECT_EQ(catalog().selected.price, "10.00");
    EXPECT_EQ(catalog().selected.couponCode, "");
    EXPECT_EQ(entry().price(), "10.00");
    EXPECT_EQ(entry().couponCode(), "");
    EXPECT_TRUE(host.buyCaptions.empty());
}

TEST_F(CouponTest, TheQuestionOffersLookupOrEntryAndCancelEndsIt) {
    ui.boxAnswers = {kIdCancel};
    applyCoupon(host);
    ASSERT_EQ(ui.boxes.size(), 1u);
    const FakeUi::Box& box = lastBox();
    EXPECT_EQ(box.owner, kMain);
    // The style value and the custom button captions are compared exactly as the fake records
    // them.
    EXPECT_EQ(box.text, kQuestion);
    EXPECT_EQ(box.caption, "Select Coupon Type");
    EXPECT_EQ(box.style, 0x20000023u);
    EXPECT_EQ(box.options & AMB_OPT_NEWER_LOOK, AMB_OPT_NEWER_LOOK);
    EXPECT_EQ(box.customCaptions, (std::map<int, std::string>{{9, "Enter Manually"}, {17, "Auto-Lookup (Upgrades Only)"}}));
    EXPECT_EQ(transport.requests.size(), 0u);
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(CouponTest, TypedCodesThatAreNotSent) {
    struct Case {
        const char* typed;  // nullptr: the box is cancelled
        const char* message;  // nullptr: none
    } cases[] = {
        {nullptr, nullptr},
        {"-1", nullptr},
        {"", "Please enter a valid coupon code."},
        {"SAVE|10", "Please enter a valid coupon code."},
        {"SAVE*10", "Please enter a valid coupon code."},
        {"ABCDEFGHIJKLMNOPQ", "Please enter a valid coupon code."},  // 17: longer than a code can be
        {"ABC", "There was an error applying the selected coupon."},
    };
    for (const Case& c : cases) {
        restart();
        applyTyped(c.typed);
        const std::string what = c.typed ? c.typed : "<cancel>";
        EXPECT_EQ(transport.requests.size(), 0u) << what;
        // Two boxes are expected when a message follows the question, and one when the flow ends
        // without a word.
        ASSERT_EQ(ui.boxes.size(), c.message ? 2u : 1u) << what;
        if (c.message) {
            EXPECT_EQ(lastBox().text, c.message) << what;
            EXPECT_EQ(lastBox().caption, "<null>") << what;
            EXPECT_EQ(lastBox().style, kMbIconExclamation) << what;
        }
        EXPECT_EQ(catalog().selected.price, "10.00") << what;
    }
}

TEST_F(CouponTest, RepliesThatChangeNoPrice) {
    struct Case {
        bool automatic;
        const char* reply;
        std::string message;
        const char* caption;
    } cases[] = {
        {false, "", kSelectedError, "<null>"},
        {false, "success", kSelectedError, "<null>"},
        {false, "success|5.00|x", kSelectedError, "<null>"},
        {false, "failed|We could not find the coupon code you entered.", "We could not find the coupon code you entered.",
         "Server Message"},
        {false, "failed|expired", kServerPrefix + "expired", "Server Message"},
        {true, "failed|Weekly offers only", kServerPrefix + "Weekly offers only", "Server Message"},
        {false, "Success|5.00", kServerPrefix + "5.00", "Server Message"},
        {false, "success|free", kInvalid, "<null>"},
        {false, "success|-5.00", kInvalid, "<null>"},
        {false, "success|1000.00", kInvalid, "<null>"},
        {false, "success|5.00 ", kInvalid, "<null>"},
        {true, "success|abc*UPG", kInvalid, "<null>"},
        {true, "success|5.00*CODE-LONGER-THAN-16", kInvalid, "<null>"},
    };
    for (const Case& c : cases) {
        restart();
        // Preset so the test can see which replies clear the selected coupon code: only an invalid
        // configuration clears it.
        catalog().selected.couponCode = "OLD";
        transport.reply(kCouponPath, c.reply);
        if (c.automatic)
            applyAuto();
        else
            applyTyped("SAVE10");
        ASSERT_EQ(transport.requests.size(), 1u) << c.reply;
        EXPECT_EQ(transport.requests[0].body, body("harbor", c.automatic ? "auto" : "SAVE10")) << c.reply;
        EXPECT_EQ(lastBox().text, c.message) << c.reply;
        EXPECT_EQ(lastBox().caption, c.caption) << c.reply;
        EXPECT_EQ(lastBox().style, kMbIconExclamation) << c.reply;
        EXPECT_EQ(catalog().selected.price, "10.00") << c.reply;
        EXPECT_EQ(catalog().selected.couponCode, c.message == kInvalid ? "" : "OLD") << c.reply;
        EXPECT_EQ(entry().price(), "10.00") << c.reply;
        EXPECT_EQ(entry().couponCode(), "") << c.reply;
        EXPECT_TRUE(host.buyCaptions.empty()) << c.reply;
    }
}

TEST_F(CouponTest, TheStoresMessageIsShownWithinBounds) {
    std::string sorry;
    while (sorry.size() < 200000) sorry += "We are sorry. ";
    struct Case {
        const char* what;
        std::string reply;
        std::string start;  // the box begins with it, the store's text cut after it
        std::size_t longest;
    } cases[] = {
        {"200 KB beginning with We", "failed|" + sorry, "We are sorry. We are sorry.", 400},
        {"30 KB", "failed|" + std::string(30000, 'x'), kServerPrefix + "xxxxxxxx", kServerPrefix.size() + 400},
        {"a NUL", std::string("failed|We found\0no such coupon.", 31), "We found no such coupon.", 24},
    };
    for (const Case& c : cases) {
        restart();
        transport.reply(kCouponPath, c.reply);
        applyTyped("SAVE10");
        const std::string shown = lastBox().text;
        EXPECT_EQ(lastBox().caption, "Server Message") << c.what;
        EXPECT_EQ(shown.substr(0, c.start.size()), c.start) << c.what;
        EXPECT_LE(shown.size(), c.longest) << c.what;
        // A reply over 400 characters, counting "failed|", is cut and ends in "...".
        if (c.reply.size() > 400) EXPECT_EQ(shown.substr(shown.size() - 3), "...") << c.what;
    }
}

TEST_F(CouponTest, CouponForAProductNotInTheCartSetsItsPrice) {
    struct Case {
        bool automatic;
        const char* reply;
        const char* price;
        const char* code;
    } cases[] = {
        {false, "success|6.75", "6.75", "SAVE10"},
        {true, "success|24.99*UPG-SKYFALL", "24.99", "UPG-SKYFALL"},
    };
    for (const Case& c : cases) {
        restart();
        transport.reply(kCouponPath, c.reply);
        c.automatic ? applyAuto() : applyTyped("SAVE10");
        EXPECT_EQ(catalog().selected.price, c.price);
        EXPECT_EQ(catalog().selected.couponCode, c.code);
        EXPECT_EQ(host.buyCaptions, std::vector<std::string>{std::string("Add to Cart ($") + c.price + ")"});
        EXPECT_EQ(lastBox().text, std::string("The selected coupon has successfully been applied. Your new price of $") +
                                      c.price + " has been set for the selected product.");
        EXPECT_EQ(lastBox().caption, "Coupon Successfully Applied");
        EXPECT_EQ(lastBox().style, kMbIconExclamation);
        // Writing the price into the entry as well keeps the coupon price when the panel is
        // refreshed from the catalog.
        EXPECT_EQ(entry().price(), c.price) << "the entry keeps it for the next refresh";
        EXPECT_EQ(entry().couponCode(), c.code);
        EXPECT_TRUE(cartIds().empty());
    }
}

// With nothing after the '*', or no '*' at all, only the selected price changes: no success box,
// no caption and no entry update.
TEST_F(CouponTest, AutomaticPriceWithoutACodeChangesThePriceAlone) {
    for (const char* reply : {"success|22.49*", "success|22.49"}) {
        restart();
        transport.reply(kCouponPath, reply);
        applyAuto();
        EXPECT_EQ(catalog().selected.price, "22.49") << reply;
        EXPECT_EQ(catalog().selected.couponCode, "") << reply;
        EXPECT_EQ(ui.boxes.size(), 1u) << reply << ": only the question";
        EXPECT_EQ(entry().price(), "10.00") << reply;
        EXPECT_TRUE(host.buyCaptions.empty()) << reply;
    }
}

TEST_F(CouponTest, CouponForAProductInTheCartRepricesItsItemAndKeepsItsBundle) {
    // Harbor with its bundle's members (linked with the bundle id) in the cart.
    ASSERT_EQ(cartAdd("harbor", "Harbor Lights", "7.50", "", "US", "bndl-harbordlc"), kCartAdded);
    // Adding the bundle puts its two members in the cart after harbor, which keeps its link to the
    // bundle.
    ASSERT_EQ(cartAdd("bndl-harbordlc", "Harbor Lights Expansion Bundle", "6.73", "", "US", ""), kCartAdded);
    transport.reply(kCouponPath, "success|5.00");
    applyTyped("HARBOR5");
    EXPECT_EQ(cartIds(), (std::vector<std::string>{"harbor", "harbordlc1", "harbordlc2"}));
    const CartItem& item = commerce().cart[0];
    EXPECT_EQ(item.price, "5.00");
    EXPECT_EQ(item.couponCode, "HARBOR5");
    // The new tax comes from the session's rate: 5.00 × 0.07 = 0.35.
    EXPECT_EQ(item.tax, "0.35");
    EXPECT_EQ(item.linkedId, "bndl-harbordlc");
    EXPECT_EQ(host.buyCaptions, std::vector<std::string>{"Remove ($5.00)"});
    EXPECT_EQ(lastBox().text,
              "The selected coupon has successfully been applied. Your new price of $5.00 is now reflected in the cart.");
    EXPECT_EQ(lastBox().caption, "Coupon Successfully Applied");
    EXPECT_EQ(entry().price(), "5.00");
    EXPECT_EQ(entry().couponCode(), "HARBOR5");
}

TEST_F(CouponTest, APriceTooShortForTheCartIsRefusedAndLeavesTheCartAsItWas) {
    ASSERT_EQ(cartAdd("harbor", "Harbor Lights", "7.50", "", "US", "bndl-harbordlc"), kCartAdded);
    ASSERT_EQ(cartAdd("bndl-harbordlc", "Harbor Lights Expansion Bundle", "6.73", "", "US", ""), kCartAdded);
    const auto before = commerce().cart;
    // A price the cart refuses for an item (shorter than 4 characters).
    transport.reply(kCouponPath, "success|5.0");
    applyTyped("HARBOR5");
    EXPECT_EQ(lastBox().text, kInvalid);
    EXPECT_EQ(lastBox().caption, "<null>");
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(commerce().cart[i].productId, before[i].productId) << i;
        EXPECT_EQ(commerce().cart[i].price, before[i].price) << i;
        EXPECT_EQ(commerce().cart[i].couponCode, before[i].couponCode) << i;
    }
    EXPECT_EQ(catalog().selected.price, "10.00");
    EXPECT_TRUE(host.buyCaptions.empty());
    EXPECT_EQ(entry().couponCode(), "") << "the entry is not updated";
}

// A price shorter than the cart's price field, taken for the product, would
// make every later Add to Cart fail without a word.
TEST_F(CouponTest, APriceTooShortForTheCartIsNotTakenAndAddToCartStillAddsTheProduct) {
    struct Case {
        // Automatic cases go straight to Add to Cart, whose silent lookup gets the reply; typed
        // cases apply the code first and see kInvalid.
        bool automatic;  // the silent lookup of Add to Cart; else a typed code first
        const char* reply;
    } cases[] = {
        {true, "success|.49*"},
        {true, "success|0*"},
        {true, "success|5.0*UPG-HARBOR"},
        {false, "success|5.0"},
        {false, "success|0"},
    };
    for (const Case& c : cases) {
        restart();
        transport.reply(kCouponPath, c.reply);
        if (!c.automatic) {
            applyTyped("HARBOR5");
            EXPECT_EQ(lastBox().text, kInvalid) << c.reply;
        }
        // Whatever the lookup returned, the product must still be added at its sale price, with
        // the selected price and code untouched.
        addToCartClicked(host);
        EXPECT_EQ(catalog().selected.price, "10.00") << c.reply;
        EXPECT_EQ(catalog().selected.couponCode, "") << c.reply;
        EXPECT_EQ(cartIds(), std::vector<std::string>{"harbor"}) << c.reply;
        std::string charged;
        // cartItemPrice is expected to return 0 here and to fill in the price the item is charged.
        EXPECT_EQ(cartItemPrice("harbor", charged), 0) << c.reply;
        EXPECT_EQ(charged, "7.50") << c.reply << ": the sale price";
        EXPECT_EQ(host.buyCaptions.back(), "Remove ($7.50)") << c.reply;
    }
}

TEST_F(CouponTest, EntryBoxShowsThePromptAndPreviewsTheCode) {
    CouponDialog dialog("Enter a Coupon", "Coupon for Harbor Lights...");
    ui.dialogScripts[IDD_COUPON] = [this](Window d, DialogLogic& logic) {
        EXPECT_EQ(ui.titles[d], "Enter a Coupon");
        EXPECT_EQ(ui.text(d, IDC_COUPON_PROMPT), "Coupon for Harbor Lights...");
        EXPECT_EQ(ui.at(d, IDC_COUPON_PREVIEW).fontFace, "Courier New");
        EXPECT_EQ(ui.at(d, IDC_COUPON_PREVIEW).fontPoints, 18);
        EXPECT_FALSE(ui.at(d, IDC_COUPON_PREVIEW).fontBold);
        // The entry box limits the code to 24 characters, and the preview shows only that many
        // even when more text is set directly.
        EXPECT_EQ(ui.at(d, IDC_COUPON_CODE).limit, 24);
        ui.setText(d, IDC_COUPON_CODE, std::string(30, 'W'));  // more than typing allows
        logic.onCommand(d, IDC_COUPON_CODE, kEnChange);
        EXPECT_EQ(ui.text(d, IDC_COUPON_PREVIEW), std::string(24, 'W'));
        ui.setText(d, IDC_COUPON_CODE, "SAVE10");
        // Any notification other than kEnChange is not handled, and the preview is not updated;
        // submitting still returns the text in the box.
        EXPECT_FALSE(logic.onCommand(d, IDC_COUPON_CODE, 0x100)) << "only a change of the text is previewed";
        logic.onCommand(d, IDC_COUPON_SUBMIT, kBnClicked);
        return 0;
    };
    // runDialog returns 1 on Submit whatever the script itself returns.
    EXPECT_EQ(ui.runDialog(IDD_COUPON, kMain, dialog), 1);
    EXPECT_EQ(dialog.result(), "SAVE10");
    EXPECT_EQ(ui.dialogs.back().owner, kMain);

    // Both the Cancel button and id 2 cancel the dialog: runDialog returns 0 and the result is
    // "-1", even though a code was typed.
    for (int id : {IDC_COUPON_CANCEL, 2}) {
        CouponDialog cancelled("t", "p");
        ui.dialogScripts[IDD_COUPON] = [id](Window d, DialogLogic& logic) {
            platform().ui->setText(d, IDC_COUPON_CODE, "SAVE10");
            logic.onCommand(d, id, kBnClicked);
            return 7;
        };
        EXPECT_EQ(ui.runDialog(IDD_COUPON, kMain, cancelled), 0) << id;
        EXPECT_EQ(cancelled.result(), "-1") << id;
    }
}

}  // namespace
}  // namespace orvane::test
