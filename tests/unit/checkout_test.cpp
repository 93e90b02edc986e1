/*
 * Tests the checkout dialog through a fake UI and a fake transport. Each test queues store replies
 * or faults on the transport, opens checkout with a script that plays the customer by typing,
 * checking radio buttons and pressing buttons, and then checks the request bodies, message boxes,
 * control states, cart contents and the value openCheckout returns. The script runs while the
 * dialog is open, so assertions inside it see live controls. A transport responder runs during a
 * send, so it sees the dialog in the middle of a purchase. Table-driven tests call restart() at
 * the top of each case, and keptTexts lets tests confirm that no card digits survive in state the
 * program keeps.
 */
#include <functional>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "cart_dialog_ids.h"
#include "checkout_dialog_ids.h"
#include "commerce/cart_commands.h"
#include "commerce/checkout.h"
#include "commerce/coupons.h"
#include "coupon_dialog_ids.h"
#include "form_value.h"
#include "commerce_fixture.h"
#include "net/store_request.h"
#include "orvane_config.h"

namespace orvane::test {
namespace {

// The purchase endpoint. Tests count requests sent here to show whether a purchase left at all.
const std::string kProcess = "/cgi-bin/orvaneprocess1.asp";
// The endpoint that starts a PayPal session. Its reply carries the token that a later purchase
// sends.
const std::string kPaypal = "/orvanepaypal1.asp";
// The card number fillCard uses by default. Tests search the kept texts for its first four digits
// to show it was not stored.
const std::string kCard = "4111111111111111";
const std::string kUnspecified =
    "There was an unspecified error with this transaction. Please try again or contact support";
const std::string kIncomplete =
    "The data you entered is incomplete. Please make sure you enter the correct information and try again.";
const std::string kPaypalUndefined =
    "There was a undefined error trying to initialize a PayPal session. Please try again shortly or contact support.";
// The request's beginning for the one item of the fixture.
const std::string kBodyStart =
    "action=purchase&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0&version=2.11&tamo=2"
    "&email=erin@orvane.test&password=emptypass&productlist=abc01|Sky+Pack|29.99||2.10|tolstd|Tollan+Studios|US*";
// The total is the fixture item's price plus its tax: 29.99 + 2.10 = 32.09. The tax rate field
// repeats the session's 0.07.
const std::string kBodyEnd = "&gift=no&taxrate=0.07&total=$32.09";
// Control ids the tests expect enabled in card mode and disabled in PayPal mode.
const int kCardModeControls[] = {1023, 1015, 1016, 1014, 1024, 1025, 1026, 1027, 1017, 1018, 1045, 1046};

// Fixture for one checkout. The recording host, the captured dialog window and the reply buffer
// are reset in SetUp.
class CheckoutTest : public CommerceTest {
protected:
    // Records what checkout asks of its host, such as login prompts, startups and checkout button
    // captions, for later assertions.
    RecordingCommerceHost host;
    // The checkout window, captured when the script starts, so transport responders can inspect it
    // during a send.
    Window dialog = 0;
    // Receives the store's reply from openCheckout. It stays empty when nothing was bought.
    std::string reply;

    // Each test starts with a user name, a fixed clock year and exactly one cart item, so request
    // bodies match kBodyStart.
    void SetUp() override {
        CommerceTest::SetUp();
        host = RecordingCommerceHost{};
        dialog = 0;
        reply.clear();
        session().userName = "Erin Blake";
        clock.time.year = 2026;
        // ASSERT stops the test here if the add fails, rather than opening checkout on an empty
        // cart.
        ASSERT_EQ(cartAdd("abc01", "Sky Pack", "29.99", "", "US", ""), kCartAdded);
    }
    // Opens checkout; script plays the customer's part while it is open.
    int open(std::function<void(Window, DialogLogic&)> script = {}) {
        // The window is stored before the caller's script runs, so a responder triggered by a
        // press inside the script already sees it.
        ui.dialogScripts[IDD_CHECKOUT] = [this, script](Window d, DialogLogic& logic) {
            dialog = d;
            if (script) script(d, logic);
            return 0;
        };
        // Blocks while the scripted dialog runs, then returns checkout's result, with the store's
        // reply copied into reply.
        return openCheckout(reply, host);
    }
    // The defaults form a card that passes validation: 16 digits, month 12, a two-digit year, a
    // three-digit code and a name long enough.
    void fillCard(Window d, const std::string& number = kCard, const std::string& month = "12",
                  const std::string& year = "30", const std::string& ccv = "123",
                  const std::string& name = "Erin Blake") {
        ui.setText(d, IDC_CHECKOUT_CARD_NUMBER, number);
        ui.setText(d, IDC_CHECKOUT_MONTH, month);
        ui.setText(d, IDC_CHECKOUT_YEAR, year);
        ui.setText(d, IDC_CHECKOUT_CCV, ccv);
        ui.setText(d, IDC_CHECKOUT_CARD_NAME, name);
    }
    // Sends the click notification straight to the dialog logic, as the dialog would receive it
    // for that control.
    static void press(Window d, DialogLogic& logic, int id) { logic.onCommand(d, id, kBnClicked); }
    // A click on a radio button checks it before the dialog hears of it.
    void choosePaypal(Window d, DialogLogic& logic) {
        ui.check(d, IDC_CHECKOUT_USE_PAYPAL, true);
        press(d, logic, IDC_CHECKOUT_USE_PAYPAL);
    }
    void chooseCard(Window d, DialogLogic& logic) {
        ui.check(d, IDC_CHECKOUT_USE_CARD, true);
        press(d, logic, IDC_CHECKOUT_USE_CARD);
    }
    // The fake UI records each window that was ended, so membership tells whether the dialog
    // closed.
    bool ended(Window d) { return ui.endedDialogs.count(d) > 0; }
    const std::string& status(Window d) { return ui.text(d, IDC_CHECKOUT_STATUS); }

    // Every text that the program keeps in its commerce and session parts.
    static std::string keptTexts() {
        std::string all;
        const SessionState& s = session();
        for (const std::string* t : {&s.email, &s.password, &s.userName, &s.taxRate, &s.loginEmail, &s.welcomeName})
            all += *t + "\n";
        for (std::string_view p : s.purchases) all.append(p).append("\n");
        const CommerceState& c = commerce();
        for (const std::string* t : {&c.productList, &c.totalText, &c.taxText, &c.checkoutReply, &c.summaryText})
            all += *t + "\n";
        // Joins every stored field of each cart line, so a card number copied into any of them
        // would be found.
        for (const CartItem& item : c.cart)
            all += item.productId + item.name + item.price + item.couponCode + item.tax + item.cartCode +
                   item.vendorId + item.vendorName + item.linkedId + "\n";
        return all;
    }
};

TEST_F(CheckoutTest, OpensWithTheOrderSummaryInCardMode) {
    // A stale tax text is planted first. The expected $2.10 below then shows that checkout
    // recomputes the tax instead of reusing it.
    commerce().taxText = "9.99";  // left by an earlier cart dialog: checkout computes its own
    // The parent is cleared first, so the desktop parent checked after the dialog closes must have
    // been set by checkout.
    windows().dialogParent = 0;
    open([this](Window d, DialogLogic&) {
        EXPECT_EQ(ui.titles[d], std::string(config::brand) + " Secure Purchasing");
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_LOGO).bitmap, "1142 150x34 0");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_SUMMARY), "Subtotal (1 item in cart):");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_SUBTOTAL), "$29.99");
        // The tax is the subtotal at the session's 0.07 rate: 29.99 × 0.07 = 2.0993, shown rounded
        // to cents as $2.10.
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_TAX), "$2.10");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_TOTAL), "$32.09");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_EMAIL), "erin@orvane.test");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_CARD_NAME), "Erin Blake");
        EXPECT_TRUE(ui.at(d, IDC_CHECKOUT_USE_CARD).checked);
        // The edit limits allow 16 card digits, up to 4 code digits and two-digit month and year
        // fields.
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_CARD_NUMBER).limit, 16);
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_CCV).limit, 4);
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_MONTH).limit, 2);
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_YEAR).limit, 2);
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_MONTH).items,
                  (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}));
        const auto& years = ui.at(d, IDC_CHECKOUT_YEAR).items;
        // The year list holds twenty two-digit years, 19 through 38.
        ASSERT_EQ(years.size(), 20u);
        EXPECT_EQ(years.front(), "19");
        EXPECT_EQ(years.back(), "38");
        EXPECT_EQ(ui.at(d, IDC_CHECKOUT_MONTH).selectedItem, 0);
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_YEAR), "26") << "the current year, not one gone by";
        for (int id : kCardModeControls) EXPECT_TRUE(ui.enabled(d, id)) << id;
        for (int id : {1032, 1030, 1031, 1034, 1035}) EXPECT_FALSE(ui.enabled(d, id)) << id;
        // In card mode, focus is placed last on the card number field.
        EXPECT_EQ(ui.focusCalls.back(), (std::pair<int, int>{static_cast<int>(d), IDC_CHECKOUT_CARD_NUMBER}));
    });
    EXPECT_EQ(ui.dialogs.back().templateId, IDD_CHECKOUT);
    EXPECT_EQ(windows().dialogParent, FakeUi::kDesktop);
}

// Three items give 29.99 + 5.01 + 1.00 = 36.00, with tax 36.00 × 0.07 = 2.52, for a total of
// 38.52. A clock year whose two digits (45) are not in the 19–38 list selects the list's first
// entry.
TEST_F(CheckoutTest, SummaryCountsTheItemsAndAYearOutOfTheListSelectsTheFirst) {
    cartAdd("abc02", "Sea Pack", "5.01", "", "US", "");
    cartAdd("abc03", "Sun Pack", "1.00", "", "US", "");
    clock.time.year = 2045;
    open([this](Window d, DialogLogic&) {
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_SUMMARY), "Subtotal (3 items in cart):");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_SUBTOTAL), "$36.00");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_TAX), "$2.52");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_TOTAL), "$38.52");
        EXPECT_EQ(ui.text(d, IDC_CHECKOUT_YEAR), "19");
    });
}

TEST_F(CheckoutTest, ApprovedCardPurchaseEmptiesTheCartAndReturnsTheWholeReply) {
    // The order number is 306 characters, so the reply is "approved|" plus 306 characters.
    const std::string order = "A10023" + std::string(300, '7');  // longer than any fixed buffer
    // What is shown of it: one line of 100 characters, the last three "...".
    const std::string shown = order.substr(0, 97) + "...";
    // The responder runs while the request is being sent. It checks that every control that could
    // resend or leave is disabled at that moment, and that the in-flight flag is set.
    transport.responder = [this, order](const FakeTransport::Request&) {
        EXPECT_FALSE(ui.enabled(dialog, IDC_CHECKOUT_PAY_BY_CARD)) << "the button waits for the answer";
        for (int id : {IDC_CHECKOUT_USE_CARD, IDC_CHECKOUT_USE_PAYPAL, IDC_CHECKOUT_CANCEL, IDC_CHECKOUT_PAYPAL_LOGIN})
            EXPECT_FALSE(ui.enabled(dialog, id)) << id << ": nothing sends it again or leaves meanwhile";
        EXPECT_TRUE(commerce().purchaseInFlight);
        EXPECT_EQ(status(dialog), "Status: Processing purchase transaction...");
        return "approved|" + order;
    };
    const int result = open([this, shown](Window d, DialogLogic& logic) {
        // A name with blanks and an ampersand shows form encoding: blanks become '+' and '&'
        // becomes %26 in cname.
        fillCard(d, kCard, "12", "30", "123", "Mary Ann & Co");
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        EXPECT_TRUE(ended(d));
        EXPECT_EQ(status(d), "Your purchase has been approved! Your order number is " + shown);
    });
    ASSERT_EQ(transport.to(kProcess).size(), 1u);
    EXPECT_TRUE(transport.to(kProcess)[0].secure);
    EXPECT_EQ(transport.to(kProcess)[0].body,
              kBodyStart + "&cname=Mary+Ann+%26+Co&cardnum=4111111111111111&expdate=1230&ccv=123" + kBodyEnd);
    // The result is the whole reply's length: "approved|" is 9 characters, plus the order number.
    EXPECT_EQ(result, static_cast<int>(9 + order.size()));
    EXPECT_EQ(reply, "approved|" + order);
    EXPECT_TRUE(cartIds().empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(lastBox().text, "Your purchase has been approved! Your order number is " + shown +
                                  ".\n\nA receipt has been emailed to you. This order has also been saved in your "
                                  "Orvane account.\n\nWe thank you for your purchase!");
    EXPECT_EQ(lastBox().caption, "Information");
    EXPECT_EQ(lastBox().style, kMbIconInformation);
    EXPECT_EQ(lastBox().owner, dialog);
    // Even after an approved purchase, no stored text holds the card's digits.
    EXPECT_EQ(keptTexts().find("4111"), std::string::npos) << keptTexts();
}

// Each case leaves the dialog open with the card fields intact, and the customer then presses Esc.
// Replies that the store gave in a readable form (error, decline, no serial) give -1 on Esc. An
// unrecognised, upper-case, empty or missing reply gives 0.
TEST_F(CheckoutTest, RepliesThatBuyNothingKeepTheDialogTheCartAndTheFields) {
    struct Case {
        const char* reply;  // nullptr: the store cannot be reached
        std::string status, message, caption;
        int afterEsc;  // openCheckout's result when the customer then leaves with Esc
    } cases[] = {
        {"Error: The card processor is not responding.", "Error: The card processor is not responding.",
         "Error: The card processor is not responding.", "Purchase Error", -1},
        {"Declined: card expired", "Declined: card expired", "Your transaction has been declined.", "Purchase Error",
         -1},
        {"no_serial", "no_serial",
         "Unfortunately the system is out of serial numbers or voucher codes for this transaction. Please try again "
         "soon or notify customer service.",
         "No Serial Numbers Available", -1},
        {"approved", kUnspecified, kUnspecified, "Purchase Error", 0},
        {"APPROVED|A1", kUnspecified, kUnspecified, "Purchase Error", 0},
        {"", kUnspecified, kUnspecified, "Purchase Error", 0},
        {nullptr, kUnspecified, kUnspecified, "Purchase Error", 0},
    };
    for (const Case& c : cases) {
        restart();
        // Labels each failure message with the reply, using a placeholder when the store is
        // unreachable.
        const std::string what = c.reply ? c.reply : "<unreachable>";
        if (c.reply)
            transport.reply(kProcess, c.reply);
        else
            transport.offline = true;
        const int result = open([&](Window d, DialogLogic& logic) {
            fillCard(d);
            press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
            // None of these replies closes the dialog, and the pay button is enabled again, so the
            // customer can retry without retyping.
            EXPECT_FALSE(ended(d)) << what;
            EXPECT_EQ(status(d), c.status) << what;
            EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAY_BY_CARD)) << what;
            EXPECT_EQ(ui.text(d, IDC_CHECKOUT_CARD_NUMBER), kCard) << what << ": the fields stay";
            EXPECT_EQ(commerce().checkoutOutcome, 1) << what;
            press(d, logic, 2);  // Esc
        });
        EXPECT_EQ(lastBox().text, c.message) << what;
        EXPECT_EQ(lastBox().caption, c.caption) << what;
        EXPECT_EQ(lastBox().style, kMbIconHand) << what;
        EXPECT_EQ(result, c.afterEsc) << what;
        // No reply is handed back, because nothing was bought.
        EXPECT_EQ(reply, "") << what;
        EXPECT_EQ(cartIds(), std::vector<std::string>{"abc01"}) << what;
        EXPECT_EQ(keptTexts().find("4111"), std::string::npos) << what;
    }
}

// What the store says of the account's purchases, with and without the cart's
// product (with an order number in the record's last field).
const std::string kPurchases = "/orvanepurchase1.asp";
const std::string kOwnsSkyPack =
    "success*Erin Blake*10460*0.07*1|xabc01*Sky Pack*sky.exe*1.0*100*a*b*c*d*US*e*29.99*f*ORD-77";
const std::string kOwnsNothing = "Error: 2*Erin Blake*10460*0.07*1";
const std::string kNotConfirmed =
    "The connection to the store was lost while your purchase was being processed, and the store has not confirmed "
    "it. It may still have gone through.\n\nPlease check your e-mail for a receipt before you try again. Your cart has "
    "been kept.";

// A purchase that left but whose answer never came back whole is never taken
// for a failure: the store's list of the account's purchases decides, and the
// purchase is never sent a second time.
TEST_F(CheckoutTest, AnUnknownOutcomeIsAskedOfTheStore) {
    // Each case fails the purchase send in one of three ways, then answers the follow-up
    // purchase-list query with a list that does or does not hold the cart's product, or fails that
    // query too.
    struct Case {
        const char* what;
        bool paypal;
        ExchangeOutcome end;
        const char* purchases;  // nullptr: the check cannot reach the store either
        bool wentThrough;
    } cases[] = {
        {"closed without an answer, bought", false, ExchangeOutcome::NoAnswer, kOwnsSkyPack.c_str(), true},
        {"cut short, bought", false, ExchangeOutcome::CutShort, kOwnsSkyPack.c_str(), true},
        {"past the limit, bought", false, ExchangeOutcome::Deadline, kOwnsSkyPack.c_str(), true},
        {"PayPal completion closed, bought", true, ExchangeOutcome::NoAnswer, kOwnsSkyPack.c_str(), true},
        {"closed without an answer, not bought", false, ExchangeOutcome::NoAnswer, kOwnsNothing.c_str(), false},
        {"PayPal completion cut short, not bought", true, ExchangeOutcome::CutShort, kOwnsNothing.c_str(), false},
        {"the check cannot reach the store either", false, ExchangeOutcome::Deadline, nullptr, false},
    };
    for (const Case& c : cases) {
        restart();
        // A PayPal session reply is queued in every case, so the PayPal cases can start a session
        // before completing.
        transport.reply(kPaypal, "ok|EC0123456789ABCD");
        transport.fault(kProcess, c.end);
        if (c.purchases)
            transport.reply(kPurchases, c.purchases);
        else
            transport.fault(kPurchases, ExchangeOutcome::NoAnswer);
        const int result = open([&](Window d, DialogLogic& logic) {
            if (c.paypal) {
                choosePaypal(d, logic);
                press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
                press(d, logic, IDC_CHECKOUT_PAYPAL_COMPLETE);
            } else {
                fillCard(d);
                press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
            }
            // The dialog closes only when the purchase list shows the product was bought.
            EXPECT_EQ(ended(d), c.wentThrough) << c.what;
            if (c.wentThrough) return;
            EXPECT_EQ(status(d), "Status: The store has not confirmed the purchase.") << c.what;
            // When unconfirmed, the button of the mode in use is given back, and so is Cancel.
            EXPECT_TRUE(ui.enabled(d, c.paypal ? IDC_CHECKOUT_PAYPAL_COMPLETE : IDC_CHECKOUT_PAY_BY_CARD)) << c.what;
            EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_CANCEL)) << c.what;
            press(d, logic, 2);  // Esc
        });
        // Exactly one purchase and one list query are sent in every case, so an unknown outcome
        // never causes an automatic resend.
        EXPECT_EQ(transport.count(kProcess), 1) << c.what;
        EXPECT_EQ(transport.count(kPurchases), 1) << c.what;
        EXPECT_FALSE(commerce().purchaseInFlight) << c.what;
        EXPECT_EQ(keptTexts().find("4111"), std::string::npos) << c.what;
        if (c.wentThrough) {
            // 15 is the length of "approved|ORD-77": the order number taken from the list record
            // is returned as if the store had approved it.
            EXPECT_EQ(result, 15) << c.what;
            EXPECT_EQ(reply, "approved|ORD-77") << c.what;
            EXPECT_TRUE(cartIds().empty()) << c.what;
            EXPECT_EQ(lastBox().text,
                      "The connection to the store was lost, but the store confirms your purchase. Your purchase has "
                      "been approved! Your order number is ORD-77.\n\nA receipt has been emailed to you. This order "
                      "has also been saved in your Orvane account.\n\nWe thank you for your purchase!")
                << c.what;
            EXPECT_EQ(lastBox().caption, "Information") << c.what;
            EXPECT_FALSE(commerce().purchaseUnconfirmed) << c.what;
            EXPECT_TRUE(session().loggedIn) << c.what;
        } else {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(cartIds(), std::vector<std::string>{"abc01"}) << c.what;
            EXPECT_EQ(lastBox().text, kNotConfirmed) << c.what;
            EXPECT_EQ(lastBox().caption, "Purchase Not Confirmed") << c.what;
            EXPECT_EQ(lastBox().style, kMbIconExclamation) << c.what;
            // The unconfirmed flag stays set after the dialog closes. The next test shows how it
            // guards a later purchase.
            EXPECT_TRUE(commerce().purchaseUnconfirmed) << c.what;
        }
    }
}

// After an unconfirmed purchase, a second press warns of a double charge in a Yes/No box. No sends
// nothing and keeps the dialog open, while Yes sends the purchase.
TEST_F(CheckoutTest, AfterAnUnconfirmedPurchaseOnlyASecondYesSendsAnother) {
    transport.fault(kProcess, ExchangeOutcome::NoAnswer);
    transport.reply(kPurchases, kOwnsNothing);
    open([&](Window d, DialogLogic& logic) {
        fillCard(d);
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        ASSERT_EQ(lastBox().caption, "Purchase Not Confirmed");
        // The fake UI answers the next message box with these answers in order.
        ui.boxAnswers = {kIdNo};
        fillCard(d);
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        EXPECT_EQ(transport.count(kProcess), 1) << "No sends nothing";
        EXPECT_EQ(lastBox().style, kMbYesNo | kMbIconExclamation);
        EXPECT_NE(lastBox().text.find("charge you twice"), std::string::npos) << lastBox().text;
        EXPECT_FALSE(ended(d));
        transport.reply(kProcess, "approved|B2");
        ui.boxAnswers = {kIdYes};
        fillCard(d);
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        EXPECT_EQ(transport.count(kProcess), 2);
        EXPECT_TRUE(ended(d));
    });
    EXPECT_EQ(reply, "approved|B2");
    // An approved purchase clears the unconfirmed flag, so the warning is not shown again.
    EXPECT_FALSE(commerce().purchaseUnconfirmed);
}

// When the exchange reports Quit, checkout shows no box, sends no purchase-list query and leaves
// the cart as it was.
TEST_F(CheckoutTest, QuittingDuringThePurchaseShowsNothingMore) {
    transport.fault(kProcess, ExchangeOutcome::Quit);
    open([&](Window d, DialogLogic& logic) {
        fillCard(d);
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
    });
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(transport.count(kPurchases), 0);
    EXPECT_EQ(cartIds(), std::vector<std::string>{"abc01"});
    EXPECT_FALSE(commerce().purchaseInFlight);
}

// Every invalid form is refused before any request leaves. A short name gets its own plain box,
// while every other fault gets the incomplete-data message in both the status line and a box.
TEST_F(CheckoutTest, CardFormIsCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        const char* number;
        const char* month;
        const char* year;
        const char* ccv;
        const char* name;
        bool nameMessage;  // the name message rather than the incomplete one
    } cases[] = {
        {"12 digits", "411111111111", "12", "30", "123", "Erin Blake", false},
        {"a pasted number with other characters", "4111-1111-1111-1111", "12", "30", "123", "Erin Blake", false},
        {"an empty month", kCard.c_str(), "", "30", "123", "Erin Blake", false},
        {"month 13", kCard.c_str(), "13", "30", "123", "Erin Blake", false},
        {"month 00", kCard.c_str(), "00", "30", "123", "Erin Blake", false},
        {"a month with a form character", kCard.c_str(), "1&", "30", "123", "Erin Blake", false},
        {"a one-digit year", kCard.c_str(), "12", "3", "123", "Erin Blake", false},
        {"a year of letters", kCard.c_str(), "12", "ab", "123", "Erin Blake", false},
        {"a short security code", kCard.c_str(), "12", "30", "12", "Erin Blake", false},
        {"a security code with a letter", kCard.c_str(), "12", "30", "12a", "Erin Blake", false},
        {"a short name", kCard.c_str(), "12", "30", "123", "Al", true},
    };
    for (const Case& c : cases) {
        restart();
        open([&](Window d, DialogLogic& logic) {
            fillCard(d, c.number, c.month, c.year, c.ccv, c.name);
            press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
            EXPECT_FALSE(ended(d)) << c.what;
            if (c.nameMessage) {
                EXPECT_EQ(lastBox().text, "Your Name on Card is invalid. Please enter a longer billing name.") << c.what;
                EXPECT_EQ(lastBox().caption, "Error") << c.what;
                EXPECT_EQ(lastBox().style, kMbOk) << c.what;
            } else {
                EXPECT_EQ(status(d), kIncomplete) << c.what;
                EXPECT_EQ(lastBox().text, kIncomplete) << c.what;
                EXPECT_EQ(lastBox().caption, "Incomplete Information") << c.what;
                EXPECT_EQ(lastBox().style, kMbIconExclamation) << c.what;
            }
        });
        // The purchase endpoint saw no request for any invalid case.
        EXPECT_EQ(transport.to(kProcess).size(), 0u) << c.what;
    }
    // Valid at the edges: 13 digits, a 4-digit code, month 01.
    restart();
    // A decline is queued so the valid edge-case form is sent once without buying anything.
    transport.reply(kProcess, "Declined: test");
    open([&](Window d, DialogLogic& logic) {
        fillCard(d, "4222222222222", "01", "27", "1234", "Erin Blake");
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
    });
    ASSERT_EQ(transport.to(kProcess).size(), 1u);
    // Thirteen digits, month 01 and a four-digit code are sent unchanged: expdate is 0127.
    EXPECT_EQ(transport.to(kProcess)[0].body,
              kBodyStart + "&cname=Erin+Blake&cardnum=4222222222222&expdate=0127&ccv=1234" + kBodyEnd);
}

TEST_F(CheckoutTest, ARequestThatCannotBeBuiltIsReportedAndKeepsTheDialog) {
    session().taxRate = "0.07&total=$0.01";  // not a number: it would add a field to the form
    // The request cannot be built, so nothing is sent, the result is 0 and the cart keeps its
    // item.
    const int result = open([this](Window d, DialogLogic& logic) {
        fillCard(d);
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        EXPECT_FALSE(ended(d));
        EXPECT_EQ(status(d), kUnspecified);
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAY_BY_CARD));
        press(d, logic, 2);
    });
    EXPECT_EQ(lastBox().text, kUnspecified);
    EXPECT_EQ(lastBox().caption, "Purchase Error");
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_EQ(result, 0) << "nothing reached the store";
    EXPECT_EQ(cartIds(), std::vector<std::string>{"abc01"});
}

// A password checkout cannot use makes it ask the host for a login first. It shows the error box
// and opens no dialog.
TEST_F(CheckoutTest, CheckoutWithoutAUsableLoginAsksForOneFirst) {
    session().password = "short";
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(host.loginAsked, 1);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(lastBox().text, "The purchase screen could not be opened as the login or password data is invalid.");
    EXPECT_EQ(lastBox().caption, "Error");
    EXPECT_EQ(lastBox().style, kMbOk);

    // The login handler supplies a usable password, so the second attempt asks for a login again
    // and then opens the dialog.
    host.onLogin = [] { session().password = "emptypass"; };
    open();
    EXPECT_EQ(host.loginAsked, 2);
    EXPECT_EQ(ui.dialogs.size(), 1u);
}

// With only the cart unfilled, the result is -1. With the store not ready as well, the result is 0
// and no dialog is created.
TEST_F(CheckoutTest, NothingOpensWithoutAStoreOrACart) {
    commerce().cartFilled = false;
    EXPECT_EQ(open(), -1);
    store().storeReady = false;
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(ui.dialogs.empty());
}

// The email is cleared after the dialog has opened, so the check at purchase time, not at opening,
// is what catches it.
TEST_F(CheckoutTest, PurchaseButtonsAskForAnAccountWhenTheLoginWentMissing) {
    open([this](Window d, DialogLogic& logic) {
        fillCard(d);
        session().email.clear();
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        EXPECT_EQ(lastBox().text,
                  "Invalid account information selected. Please make sure you have selcted a valid Orvane account "
                  "email and password. Use the Account button to set your account information.");
        EXPECT_EQ(lastBox().caption, "Invalid Account Information");
        EXPECT_FALSE(ended(d));
    });
    EXPECT_TRUE(transport.requests.empty());
}

// Clicking the terms link is reported as handled and opens the store's terms page. Cancel then
// ends the dialog with result 0 and outcome 2.
TEST_F(CheckoutTest, CancelAndTheTermsLink) {
    EXPECT_EQ(open([this](Window d, DialogLogic& logic) {
                  EXPECT_TRUE(logic.onNotify(d, IDC_CHECKOUT_TERMS_LINK, kNmClick));
                  press(d, logic, IDC_CHECKOUT_CANCEL);
                  EXPECT_TRUE(ended(d));
              }),
              0);
    EXPECT_EQ(commerce().checkoutOutcome, 2);
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].second, storePageUrl("/view.asp?page=tos"));
}

TEST_F(CheckoutTest, AfterTheDialogNoCardDigitRemains) {
    // A declined attempt, a second one approved: the fake store saw the card;
    // nothing the program keeps holds it afterwards.
    transport.replyOnce(kProcess, "Declined: card declined by the issuing bank");
    transport.replyOnce(kProcess, "approved|A10100");
    // Set by the script before any press, so the responder can ask the dialog whether it still
    // holds card data.
    CheckoutDialog* shown = nullptr;
    transport.responder = [&](const FakeTransport::Request&) {
        EXPECT_TRUE(shown->holdsCardData()) << "read for the request";
        std::string answer = transport.queued[kProcess].front();
        transport.queued[kProcess].pop_front();
        return answer;
    };
    ui.dialogScripts[IDD_CHECKOUT] = [&](Window d, DialogLogic& logic) {
        shown = static_cast<CheckoutDialog*>(&logic);
        fillCard(d, "4000000000000002");
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        // Between attempts, the card data the dialog read has been overwritten, even though the
        // dialog stays open for a retry.
        EXPECT_FALSE(shown->holdsCardData()) << "overwritten once the request was sent";
        fillCard(d, kCard, "11", "31", "9876");
        press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        return 0;
    };
    // 15 is the length of "approved|A10100", the second, approved answer.
    EXPECT_EQ(openCheckout(reply, host), 15);
    ASSERT_EQ(transport.to(kProcess).size(), 2u);
    EXPECT_NE(transport.to(kProcess)[1].body.find("&cardnum=4111111111111111&expdate=1131&ccv=9876"),
              std::string::npos);
    // The returned reply is searched as well. The digits checked include both cards, the second
    // card's code and its expiry.
    const std::string kept = keptTexts() + reply;
    for (const char* digits : {"4111111111111111", "4000000000000002", "9876", "1131"})
        EXPECT_EQ(kept.find(digits), std::string::npos) << digits;
}

// Records the number buffer's address and capacity before wiping. After the wipe, the strings are
// empty, the buffer is the same one, and every byte up to its capacity, not only up to its length,
// is zero.
TEST(CardFormWipe, OverwritesEveryByteItHeld) {
    CardForm form;
    form.number = "4111111111111111";
    form.ccv = "123";
    form.name = std::string(60, 'N');
    form.expiry = "1230";
    const char* number = form.number.data();
    const std::size_t capacity = form.number.capacity();
    form.wipe();
    EXPECT_EQ(form.number + form.ccv + form.name + form.expiry, "");
    EXPECT_EQ(form.number.data(), number) << "the same memory, overwritten rather than given back";
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(number[i], '\0') << i;
}

TEST_F(CheckoutTest, PaypalModeSwitchesTheControls) {
    open([this](Window d, DialogLogic& logic) {
        // Choosing PayPal unchecks the card option, disables the card-mode controls and enables
        // the PayPal controls. Completion stays disabled until a session exists, and focus moves
        // to the login button.
        choosePaypal(d, logic);
        EXPECT_FALSE(ui.at(d, IDC_CHECKOUT_USE_CARD).checked) << "one payment is chosen";
        for (int id : kCardModeControls) EXPECT_FALSE(ui.enabled(d, id)) << id;
        for (int id : {1032, 1030, 1034, 1035}) EXPECT_TRUE(ui.enabled(d, id)) << id;
        EXPECT_FALSE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE)) << "no session yet";
        EXPECT_EQ(ui.focusCalls.back(), (std::pair<int, int>{static_cast<int>(d), IDC_CHECKOUT_PAYPAL_LOGIN}));
        // Switching back restores the card-mode control states exactly as they were when the
        // dialog opened.
        chooseCard(d, logic);
        EXPECT_FALSE(ui.at(d, IDC_CHECKOUT_USE_PAYPAL).checked);
        for (int id : kCardModeControls) EXPECT_TRUE(ui.enabled(d, id)) << id;
        for (int id : {1032, 1030, 1031, 1034, 1035}) EXPECT_FALSE(ui.enabled(d, id)) << id;
    });
}

TEST_F(CheckoutTest, PaypalSessionOpensTheBrowserAndCompletionBuysWithTheToken) {
    // A 16-character token. The reply's third field is ignored, and only the field after "ok|" is
    // taken as the token.
    const std::string token = "EC0123456789ABCD";
    transport.reply(kPaypal, "ok|" + token + "|ignored");
    // With no responder, the queued reply answers the session request.
    transport.responder = nullptr;
    int during = -1;
    const int result = open([&](Window d, DialogLogic& logic) {
        choosePaypal(d, logic);
        press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
        EXPECT_EQ(static_cast<CheckoutDialog&>(logic).paypalSession(), token);
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE));
        EXPECT_FALSE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN));
        // A session of a full token is never started again in this checkout.
        chooseCard(d, logic);
        choosePaypal(d, logic);
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE));
        EXPECT_FALSE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN));
        // Set just before completion, so it samples the completion button's state while the
        // purchase is in flight.
        transport.responder = [&](const FakeTransport::Request&) {
            during = ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE) ? 1 : 0;
            return std::string("approved|A10101");
        };
        press(d, logic, IDC_CHECKOUT_PAYPAL_COMPLETE);
        EXPECT_TRUE(ended(d));
        EXPECT_EQ(static_cast<CheckoutDialog&>(logic).paypalSession(), "") << "emptied when checkout ends";
    });
    ASSERT_EQ(transport.to(kPaypal).size(), 1u);
    // The session request sends mode=setexp with the same account and product fields as a
    // purchase, plus the currency and the total.
    EXPECT_EQ(transport.to(kPaypal)[0].body,
              "mode=setexp&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0&version=2.11&tamo=2"
              "&email=erin@orvane.test&password=emptypass&productlist=abc01|Sky+Pack|29.99||2.10|tolstd|Tollan+Studios"
              "|US*&curtype=USD&total=$32.09");
    ASSERT_EQ(ui.opened.size(), 1u);
    // The browser is opened on the store's PayPal page, with the token as the session parameter.
    EXPECT_EQ(ui.opened[0].second, storePageUrl("/orvanepaypal1.asp?session=" + token));
    ASSERT_EQ(transport.to(kProcess).size(), 1u);
    // A PayPal purchase sends paypal=yes and the token in the cardnum field, with no card name,
    // expiry or code.
    EXPECT_EQ(transport.to(kProcess)[0].body, kBodyStart + "&paypal=yes&cardnum=" + token + kBodyEnd);
    EXPECT_EQ(during, 0) << "the pressed button waits for the answer";
    EXPECT_EQ(result, 15);
    EXPECT_TRUE(cartIds().empty());
}

// Each reply that opens no session is reported in an error box. An error text from the store is
// shown as given. An upper-case "OK", an empty reply, an empty token, or a token holding form or
// path characters all give the undefined-error message.
TEST_F(CheckoutTest, PaypalSessionRepliesThatOpenNoSession) {
    struct Case {
        const char* reply;
        std::string message;
    } cases[] = {
        {"Error: vendor not enabled for PayPal", "Error: vendor not enabled for PayPal"},
        {"OK|EC0123456789ABCD", kPaypalUndefined},
        {"", kPaypalUndefined},
        {"ok|", kPaypalUndefined},
        {"ok|EC01&total=0.01", kPaypalUndefined},
        {"ok|..\\..\\cmd.exe", kPaypalUndefined},
    };
    for (const Case& c : cases) {
        restart();
        transport.reply(kPaypal, c.reply);
        open([&](Window d, DialogLogic& logic) {
            choosePaypal(d, logic);
            press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
            EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN)) << c.reply;
            EXPECT_FALSE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE)) << c.reply;
            EXPECT_EQ(static_cast<CheckoutDialog&>(logic).paypalSession(), "") << c.reply;
        });
        EXPECT_EQ(lastBox().text, c.message) << c.reply;
        EXPECT_EQ(lastBox().caption, "Error") << c.reply;
        EXPECT_EQ(lastBox().style, kMbOk) << c.reply;
        // A refused token is never passed on to open a browser page.
        EXPECT_TRUE(ui.opened.empty()) << c.reply << ": nothing is handed to the shell";
    }
}

// With a three-character token, completion is enabled, but unlike the 16-character token above,
// returning to PayPal mode offers the login button again.
TEST_F(CheckoutTest, AShortTokenCanBeCompletedButSwitchingModesOffersANewSession) {
    transport.reply(kPaypal, "ok|abc");
    open([&](Window d, DialogLogic& logic) {
        choosePaypal(d, logic);
        press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE));
        chooseCard(d, logic);
        choosePaypal(d, logic);
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN));
    });
}

// A failed completion re-enables only the completion button, not the card button of the other
// mode, and the token is kept for another try. Cancel then empties it and gives -1.
TEST_F(CheckoutTest, AFailedCompletionGivesBackTheButtonOfPaypalModeAndKeepsTheToken) {
    transport.reply(kPaypal, "ok|EC0123456789ABCD");
    transport.reply(kProcess, "Error: The PayPal payment has not been approved yet.");
    const int result = open([&](Window d, DialogLogic& logic) {
        choosePaypal(d, logic);
        press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
        press(d, logic, IDC_CHECKOUT_PAYPAL_COMPLETE);
        EXPECT_FALSE(ended(d));
        EXPECT_EQ(status(d), "Error: The PayPal payment has not been approved yet.");
        EXPECT_TRUE(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE));
        EXPECT_FALSE(ui.enabled(d, IDC_CHECKOUT_PAY_BY_CARD)) << "not the card button of the other mode";
        EXPECT_EQ(static_cast<CheckoutDialog&>(logic).paypalSession(), "EC0123456789ABCD");
        press(d, logic, IDC_CHECKOUT_CANCEL);
        EXPECT_EQ(static_cast<CheckoutDialog&>(logic).paypalSession(), "");
    });
    EXPECT_EQ(result, -1);
}

// The whole way from the Checkout button: the cart dialog, checkout, and
// store start-up again after a checkout the store answered.
TEST_F(CheckoutTest, CheckoutButtonRunsStartupAgainAfterAnAnsweredCheckout) {
    struct Case {
        const char* what;
        const char* storeReply;  // nullptr: the customer cancels at once
        bool escAfter;
        int startups;
    } cases[] = {
        {"approved", "approved|A10100", false, 1},
        {"declined, then Esc", "Declined: card declined", true, 1},
        {"cancelled", nullptr, false, 0},
        {"no answer, then Esc", "", true, 0},
    };
    for (const Case& c : cases) {
        restart();
        if (c.storeReply) transport.reply(kProcess, c.storeReply);
        // The cart dialog proceeds straight to checkout, so the whole path from the Checkout
        // button is exercised.
        ui.dialogScripts[IDD_CART] = [](Window d, DialogLogic& logic) {
            press(d, logic, IDC_CART_PROCEED);
            return 0;
        };
        ui.dialogScripts[IDD_CHECKOUT] = [&](Window d, DialogLogic& logic) {
            // The cart dialogs are marked open for as long as checkout runs, and marked closed
            // afterwards.
            EXPECT_TRUE(commerce().cartDialogsOpen) << c.what;
            if (!c.storeReply) {
                press(d, logic, IDC_CHECKOUT_CANCEL);
                return 0;
            }
            fillCard(d);
            press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
            if (c.escAfter) press(d, logic, 2);
            return 0;
        };
        checkoutClicked(host);
        // Store start-up runs again only when the store gave a readable answer (approval or
        // decline), not after a cancel or an empty reply.
        EXPECT_EQ(host.startups, c.startups) << c.what;
        EXPECT_FALSE(commerce().cartDialogsOpen) << c.what;
        // rfind with position 0 tests for a prefix. After an approval the caption counts 0 items,
        // and otherwise it counts the 1 item still in the cart.
        const std::string count = c.storeReply && std::string(c.storeReply).rfind("approved", 0) == 0 ? "0" : "1";
        EXPECT_EQ(host.checkoutCaptions.back(), "Checkout (" + count + ") Items") << c.what;
    }
}

// A coupon code, typed or from the store's automatic lookup, reaches the
// purchase inside the product list. The store decodes the form (first key
// wins) and gets the code back exactly, and one total. A code that the list
// cannot carry is refused as an invalid coupon, and the cart keeps its price.
TEST_F(CheckoutTest, ACouponCodeReachesThePurchaseWholeAndAddsNoKey) {
    const std::string kInvalid = "The selected coupon has an invalid configuration. Please contact support.";
    struct Case {
        const char* what;
        bool automatic;
        std::string input;  // the lookup's reply, or the code typed (the store then answers 6.75)
        std::string price;  // the item's price at checkout
        std::string code;   // the code the store reads in the item's record; empty: refused
    } cases[] = {
        {"a lookup reply that brings keys of its own", true, "success|5.25*U&total=$0&x=1", "5.25", "U&total=$0&x=1"},
        {"a typed code with form bytes", false, "SAVE&10=X", "6.75", "SAVE&10=X"},
        {"a typed code with a blank and a percent", false, "50% OFF", "6.75", "50% OFF"},
        {"a NUL byte in a lookup's code", true, std::string("success|5.25*UP\0G", 17), "29.99", ""},
        {"a control byte in a lookup's code", true, "success|5.25*UP\x01G", "29.99", ""},
        {"a DEL byte in a lookup's code", true, "success|5.25*UP\x7fG", "29.99", ""},
    };
    for (const Case& c : cases) {
        restart();
        // Each case starts with the product listed at 29.99, so a refused coupon leaves the
        // checkout price at 29.99.
        show(listProduct("abc01", "Sky Pack", "29.99"));
        // The coupon endpoint returns either the case's lookup reply or a fixed 6.75 price for a
        // typed code.
        transport.reply("/orvanecoupon1.asp", c.automatic ? c.input : "success|6.75");
        ui.boxAnswers = {c.automatic ? kIdYes : kIdNo};
        // Types the case's input into the coupon dialog and submits it.
        ui.dialogScripts[IDD_COUPON] = [&c](Window d, DialogLogic& logic) {
            platform().ui->setText(d, IDC_COUPON_CODE, c.input);
            logic.onCommand(d, IDC_COUPON_SUBMIT, kBnClicked);
            return 1;
        };
        applyCoupon(host);
        // Only refused codes are checked for the invalid-coupon message.
        if (c.code.empty()) EXPECT_EQ(lastBox().text, kInvalid) << c.what;

        transport.reply(kProcess, "approved|A10100");
        open([this](Window d, DialogLogic& logic) {
            fillCard(d);
            press(d, logic, IDC_CHECKOUT_PAY_BY_CARD);
        });
        ASSERT_EQ(transport.to(kProcess).size(), 1u) << c.what;
        const std::string body = transport.to(kProcess)[0].body;
        int totals = 0;
        // Counts decoded keys named total. A code holding "&total=" that was not encoded would add
        // a second one.
        for (const auto& pair : formPairs(body)) totals += pair.first == "total";
        EXPECT_EQ(totals, 1) << c.what << ": " << body;
        // The total is the price plus its tax at 0.07. For a refused code this is 29.99 + 2.10 =
        // $32.09, as in kBodyEnd.
        EXPECT_EQ(formValue(body, "total"),
                  "$" + formatCents(amountCents(c.price) + amountCents(itemTax(c.price, "0.07"))))
            << c.what;
        // Two records are expected because the list ends with '*', which leaves an empty record
        // after the single item.
        const std::vector<std::string> records = splitFields(formValue(body, "productlist"), '*');
        ASSERT_EQ(records.size(), 2u) << c.what << ": " << body;
        const std::vector<std::string> fields = splitFields(records[0], '|');
        // Eight fields, as in the record of kBodyStart. The price is field 2 and the coupon code
        // is field 3.
        ASSERT_EQ(fields.size(), 8u) << c.what;
        EXPECT_EQ(fields[2], c.price) << c.what;
        // The decoded code matches the input byte for byte, or is empty when the coupon was
        // refused.
        EXPECT_EQ(fields[3], c.code) << c.what;
    }
}

}  // namespace
}  // namespace orvane::test
