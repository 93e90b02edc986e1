/*
 * Drives the main window's cart commands through mainWindowCommand on the fixture's fake window
 * and transport, then reads captions, cart contents, message boxes and opened dialogs. Add to Cart
 * toggles between adding and removing the selected product, and a coupon lookup on kCouponPath may
 * run before an add. Bundle Pricing makes an add also place the offered bundle's members. Checkout
 * opens the cart dialog, whose scripts press its buttons and check which window owns each
 * follow-on dialog. A missing or malformed tax rate stops purchases before any request is sent,
 * while removal still works.
 */
#include <string>
#include <vector>

#include "app/main_view.h"
#include "app/main_window.h"
#include "app/window_state.h"
#include "base/money.h"
#include "account_dialog_ids.h"
#include "cart_dialog_ids.h"
#include "checkout_dialog_ids.h"
#include "commerce/cart_commands.h"
#include "commerce_fixture.h"
#include "coupon_dialog_ids.h"
#include "login_dialog_ids.h"
#include "main_window_ids.h"

namespace orvane::test {
namespace {

// Owner that every main-window control and box in these tests is read from.
constexpr Window kMain = FakeUi::kMain;
// Every lookup reply is registered on this path, and the tests count the requests sent to it to
// prove a lookup ran or was skipped.
const std::string kCouponPath = "/orvanecoupon1.asp";

// The cart commands as the main window carries them out, on its controls.
class CartCommandsTest : public CommerceTest {
protected:
    // Index of the fixture's Harbor Lights product. harbor + 1 is its bundle product, and harbor +
    // 2 is used only to move the selection away and back.
    int harbor = 0;

    // One list row and one window-state row per catalog product, in catalog order, so that row i
    // leads to product i. Selecting Harbor last makes the detail panel and captions show it before
    // each test clicks anything.
    void SetUp() override {
        CommerceTest::SetUp();
        harbor = listHarbor();
        // Rows of the list, each leading to its product.
        for (std::size_t i = 0; i < catalog().products.size(); ++i) {
            ui.at(kMain, IDC_PRODUCT_LIST).rows.push_back({catalog().products[i].name(), "", ""});
            // The first value is the product index the row leads to.
            windowState().rows.list.rows.push_back({static_cast<int>(i), 0, false});
        }
        select(harbor);
    }
    // A product listed after the fixture's, with its row in the list.
    int list(const std::string& id, const std::string& name, const std::string& price, const std::string& offer = "") {
        const int index = listProduct(id, name, price, "", offer);
        ui.at(kMain, IDC_PRODUCT_LIST).rows.push_back({name, "", ""});
        windowState().rows.list.rows.push_back({index, 0, false});
        return index;
    }
    // Refreshing the panel recomputes the captions, which is why tests select another row and come
    // back to show a product anew.
    void select(int index) {
        ui.at(kMain, IDC_PRODUCT_LIST).selectedRow = index;
        refreshDetailPanel();
    }
    // Sends the click notification to the main window's command handler, as a press of the control
    // would.
    void click(int id) { mainWindowCommand(id, kBnClicked); }
    const std::string& text(int id) { return ui.text(kMain, id); }
};

TEST_F(CartCommandsTest, AddingAProductOnSaleChargesTheSalePriceAndRemoveTakesItOut) {
    // A "failed|" reply means no coupon; the add goes on at the sale price and, as checked below,
    // shows no box.
    transport.reply(kCouponPath, "failed|We found no upgrade discount for this product.");
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)");
    click(IDC_ADD_TO_CART);
    EXPECT_EQ(cartIds(), std::vector<std::string>{"harbor"});
    EXPECT_EQ(commerce().cart[0].price, "7.50");
    // The cart entry keeps the bundle offered with the product, so later steps can find and remove
    // it.
    EXPECT_EQ(commerce().cart[0].linkedId, "bndl-harbordlc") << "the offer goes with the product";
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($7.50)");
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (1) Items");
    EXPECT_TRUE(ui.enabled(kMain, IDC_CHECKOUT));
    // removeMode 1 marks that the selected product is in the cart, so the next click removes it; a
    // second click reverses every change.
    EXPECT_EQ(commerce().removeMode, 1);
    EXPECT_TRUE(ui.boxes.empty()) << "a lookup that finds nothing says nothing";

    click(IDC_ADD_TO_CART);
    EXPECT_TRUE(cartIds().empty());
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)");
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (0) Items");
    EXPECT_FALSE(ui.enabled(kMain, IDC_CHECKOUT));
    EXPECT_EQ(commerce().removeMode, 0);
}

TEST_F(CartCommandsTest, TheSilentLookupFindsAnUpgradeBeforeTheAdd) {
    // A "success|" reply carries the coupon price and code separated by "*", here 5.25 and
    // UPG-HARBOR.
    transport.reply(kCouponPath, "success|5.25*UPG-HARBOR");
    click(IDC_ADD_TO_CART);
    ASSERT_EQ(transport.to(kCouponPath).size(), 1u);
    // The lookup posts the session's credentials and the product id with coupon=auto, so the store
    // picks the coupon itself.
    EXPECT_EQ(transport.to(kCouponPath)[0].body,
              "email=erin@orvane.test&password=emptypass&vendorid=tolstd&productid=harbor&coupon=auto"
              "&version=2.11&tamo=2");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "We were able to locate an upgrade/bundle coupon for you. The new discounted price of $5.25 has been set "
              "for the selected product.");
    EXPECT_EQ(ui.boxes[0].caption, "Coupon Successfully Applied");
    EXPECT_EQ(commerce().cart[0].price, "5.25") << "the lower price is charged";
    EXPECT_EQ(commerce().cart[0].couponCode, "UPG-HARBOR");
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($5.25)");

    // Removed and added again: the entry's code skips the lookup.
    click(IDC_ADD_TO_CART);
    // After removal the caption keeps the coupon price, and the second add sends no request
    // because the entry's code is reused.
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($5.25)") << "a coupon's price is shown after a removal";
    click(IDC_ADD_TO_CART);
    EXPECT_EQ(transport.to(kCouponPath).size(), 1u);
    EXPECT_EQ(commerce().cart[0].couponCode, "UPG-HARBOR");
}

TEST_F(CartCommandsTest, ABundleShownAsAProductIsAddedWithoutALookup) {
    // Selecting the bundle itself places its members in the cart, not the bundle id, and asks for
    // no coupon.
    select(harbor + 1);  // bndl-harbordlc
    click(IDC_ADD_TO_CART);
    EXPECT_EQ(transport.to(kCouponPath).size(), 0u);
    EXPECT_EQ(cartIds(), (std::vector<std::string>{"harbordlc1", "harbordlc2"}));
}

TEST_F(CartCommandsTest, BundlePricingPlacesTheProductAndTheMembersAndRemovalTakesThemAll) {
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    // Ticking the box announces the bundle once. The later untick, in the last line, adds no
    // second box.
    click(IDC_BUNDLE_PRICING);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "When you select Add to Cart we will also add Harbor Lights Expansion Bundle at a discounted price of "
              "$6.73. Note that if you remove Harbor Lights from your cart Harbor Lights Expansion Bundle will also be "
              "removed.");
    EXPECT_EQ(ui.boxes[0].caption, "Important Cart Information");
    EXPECT_EQ(ui.boxes[0].style, kMbIconExclamation);

    click(IDC_ADD_TO_CART);
    EXPECT_EQ(cartIds(), (std::vector<std::string>{"harbor", "harbordlc1", "harbordlc2"}))
        << "the product just added stays";
    // The members share the $6.73 the notice announced (3.74 each at the
    // bundle's own 25 percent would be 7.48).
    EXPECT_EQ(commerce().cart[1].price, "3.36");
    EXPECT_EQ(commerce().cart[2].price, "3.37");
    // The product's own caption keeps its sale price; the members' prices do not change it.
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($7.50)");
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (3) Items");

    click(IDC_ADD_TO_CART);  // Remove
    EXPECT_TRUE(cartIds().empty());

    ui.at(kMain, IDC_BUNDLE_PRICING).checked = false;
    click(IDC_BUNDLE_PRICING);
    EXPECT_EQ(ui.boxes.size(), 1u) << "clearing the box says nothing";
}

TEST_F(CartCommandsTest, TheBundleStepReplacesOnlyAnEarlierExpansion) {
    // A second product offering the same bundle.
    const int lamp = list("lamp", "Harbor Lamp", "6.00", "10|bndl-harbordlc");
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    click(IDC_ADD_TO_CART);
    select(lamp);
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    click(IDC_ADD_TO_CART);
    // The second bundle step neither removes Harbor nor places the members again, and shows no
    // box.
    EXPECT_EQ(cartIds(), (std::vector<std::string>{"harbor", "harbordlc1", "harbordlc2", "lamp"}))
        << "harbor stays; the members are placed once";
    EXPECT_TRUE(ui.boxes.empty());
}

// The bundle step follows the product's own add whatever that gave; a click
// that placed nothing at all says why.
TEST_F(CartCommandsTest, TheBundleStepRunsWhateverTheProductsAddGaveAndAClickThatAddsNothingSaysSo) {
    struct Case {
        const char* what;
        // Orb's add is refused, so its bundle step runs with no product in the cart.
        bool orb;        // Orb, whose name is too short for the cart, with harbor's offer; else harbor
        bool ticked;     // Bundle Pricing
        int filled;      // items in the cart before
        std::vector<std::string> added;
        const char* message;  // nullptr: none
    } cases[] = {
        {"a product refused, its bundle placed", true, true, 0, {"harbordlc1", "harbordlc2"}, nullptr},
        {"a product refused, no bundle asked for", true, false, 0, {},
         "This product could not be added to your cart. Please contact support if this keeps happening."},
        {"a full cart takes neither", false, true, 19, {},
         "Your cart is full. Please check out or remove an item before adding another product."},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture so boxes, cart and selection from the last case do
        // not carry over.
        restart();
        transport.reply(kCouponPath, "failed|We found no upgrade discount for this product.");
        // Fillers go straight into the cart, not through the command, so no lookup or box comes
        // from them; 19 of them make the cart too full for this click.
        for (int i = 0; i < c.filled; ++i) cartAdd("item" + std::to_string(i), "Filler", "1.00", "", "US", "");
        const std::vector<std::string> before = cartIds();
        if (c.orb) select(list("orb", "Orb", "6.00", "10|bndl-harbordlc"));
        ui.at(kMain, IDC_BUNDLE_PRICING).checked = c.ticked;
        // The caption before the click must survive it, since the product never reaches the cart.
        const std::string caption = text(IDC_ADD_TO_CART);
        click(IDC_ADD_TO_CART);
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(cartIds(), expected) << c.what;
        EXPECT_EQ(text(IDC_ADD_TO_CART), caption) << c.what << ": the product is not in the cart";
        // removeMode stays 0 whenever the product itself was not added, even when its bundle was.
        EXPECT_EQ(commerce().removeMode, 0) << c.what;
        if (!c.message) {
            EXPECT_TRUE(ui.boxes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(ui.boxes.size(), 1u) << c.what;
        EXPECT_EQ(lastBox().text, c.message) << c.what;
        EXPECT_EQ(lastBox().caption, "<null>") << c.what;
        EXPECT_EQ(lastBox().style, kMbIconExclamation) << c.what;
        EXPECT_EQ(lastBox().owner, kMain) << c.what;
    }
}

// Tidepool offers its complete edition, which holds Tidepool itself: one click
// puts the edition in the cart at the price the notice announced, Tidepool
// charged once, as the edition's member.
TEST_F(CartCommandsTest, ABundleThatHoldsTheProductCostsWhatItsNoticeAnnounced) {
    // Tidepool's offer is 10 percent off the complete edition, which contains Tidepool and its
    // soundtrack.
    const int tidepool = list("tidepool", "Tidepool Explorer", "6.00", "10|bndl-tidepool");
    // The members cost 6.00 and 4.00, so 10.00 less the edition's 20 percent is 8.00. Less
    // Tidepool's 10 percent offer that gives the announced 7.20.
    list("bndl-tidepool", "Tidepool Complete", "8.00", "20|tidepool,tidepoolost");
    list("tidepoolost", "Tidepool Soundtrack", "4.00");
    select(tidepool);
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    click(IDC_BUNDLE_PRICING);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "When you select Add to Cart we will also add Tidepool Complete at a discounted price of $7.20. Note "
              "that if you remove Tidepool Explorer from your cart Tidepool Complete will also be removed.");

    click(IDC_ADD_TO_CART);
    // The edition goes in as its members, and Tidepool appears once, as a member, not as a
    // separate add.
    EXPECT_EQ(cartIds(), (std::vector<std::string>{"tidepool", "tidepoolost"}));
    EXPECT_EQ(formatCents(cartTotals().subtotalCents), "7.20");
    // Tidepool's share of 7.20 follows its 6.00 of the 10.00 list total: 4.32, leaving 2.88 for
    // the soundtrack.
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($4.32)") << "the price it is charged at";
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (2) Items");

    // Removing Tidepool also removes the soundtrack it was placed with.
    click(IDC_ADD_TO_CART);  // Remove: the edition goes with it
    EXPECT_TRUE(cartIds().empty());
}

TEST_F(CartCommandsTest, CaptionsNameThePriceTheItemIsChargedAt) {
    // Harbor in the cart at a coupon's price: the panel and the buttons show
    // that price, not the sale price.
    ASSERT_EQ(cartAdd("harbor", "Harbor Lights", "5.00", "HARBOR5", "US", "bndl-harbordlc"), kCartAdded);
    // Moving away and back redraws the panel from the cart entry. updateCartButtons is then
    // checked to give the same caption.
    select(harbor + 2);
    select(harbor);
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($5.00)");
    updateCartButtons(mainWindowCommerceHost());
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Remove ($5.00)");
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (1) Items");

    // Out of the cart, the sale price is preferred.
    cartClear();
    updateCartButtons(mainWindowCommerceHost());
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)");
    EXPECT_EQ(commerce().removeMode, 0);
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (0) Items");
    EXPECT_FALSE(ui.enabled(kMain, IDC_CHECKOUT));
}

TEST_F(CartCommandsTest, CheckoutWithAnEmptyCartDoesNothingAndClosingTheCartRefreshesTheCaptions) {
    // With nothing in the cart, Checkout opens no dialog at all.
    click(IDC_CHECKOUT);
    EXPECT_TRUE(ui.dialogs.empty());

    cartAdd("harbor", "Harbor Lights", "7.50", "", "US", "bndl-harbordlc");
    // The script removes the only item and closes. Once the dialog returns, the main window must
    // refresh its captions and clear cartDialogsOpen.
    ui.dialogScripts[IDD_CART] = [](Window d, DialogLogic& logic) {
        logic.onCommand(d, IDC_CART_REMOVE, kBnClicked);
        logic.onCommand(d, IDC_CART_CLOSE, kBnClicked);
        return 0;
    };
    click(IDC_CHECKOUT);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].templateId, IDD_CART);
    EXPECT_EQ(text(IDC_CHECKOUT), "Checkout (0) Items");
    EXPECT_FALSE(ui.enabled(kMain, IDC_CHECKOUT));
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)");
    EXPECT_FALSE(commerce().cartDialogsOpen);
}

// View Account from the cart dialog opens the account dialog owned by the
// cart dialog; checkout after it is owned as it would have been without it.
TEST_F(CartCommandsTest, ViewAccountIsOwnedByTheCartDialogAndCheckoutByTheCartsOwner) {
    cartAdd("prod-x", "Product X", "3.00", "", "US", "");
    // The main window is the owner in effect when the cart dialog opens, and checkout must get
    // that same owner back.
    windows().dialogParent = kMain;
    Window cart = 0;
    ui.dialogScripts[IDD_CART] = [&cart](Window d, DialogLogic& logic) {
        cart = d;
        logic.onCommand(d, IDC_CART_VIEW_ACCOUNT, kBnClicked);
        logic.onCommand(d, IDC_CART_PROCEED, kBnClicked);
        return 0;
    };
    click(IDC_CHECKOUT);
    // Three dialogs in order: cart, account over the cart dialog, then checkout owned by the main
    // window, not by the closed cart dialog.
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[0].templateId, IDD_CART);
    EXPECT_EQ(ui.dialogs[0].owner, kMain);
    EXPECT_EQ(ui.dialogs[1].templateId, IDD_ACCOUNT);
    EXPECT_EQ(ui.dialogs[1].owner, cart);
    EXPECT_EQ(ui.dialogs[2].templateId, IDD_CHECKOUT);
    EXPECT_EQ(ui.dialogs[2].owner, kMain);
}

TEST_F(CartCommandsTest, CartAndLoginCommandsWaitWhileTheCartDialogIsOpen) {
    cartAdd("prod-x", "Product X", "3.00", "", "US", "");
    select(harbor);
    const std::vector<std::string> before = cartIds();
    transport.requests.clear();
    // While the cart dialog runs, every cart and login command must return true (handled) yet
    // change nothing.
    ui.dialogScripts[IDD_CART] = [this](Window d, DialogLogic& logic) {
        EXPECT_TRUE(commerce().cartDialogsOpen);
        // The tick is set by hand as the click would; the blocked handler must put the box back
        // unticked.
        ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;  // the click ticked it
        for (int id : {IDC_ADD_TO_CART, IDC_APPLY_COUPON, IDC_BUNDLE_PRICING, IDC_CHECKOUT, IDC_LOGIN, IDC_LOGOUT,
                       IDC_EDIT_ACCOUNT})
            EXPECT_TRUE(mainWindowCommand(id, kBnClicked)) << id;
        logic.onCommand(d, IDC_CART_CLOSE, kBnClicked);
        return 0;
    };
    click(IDC_CHECKOUT);
    EXPECT_EQ(cartIds(), before);
    EXPECT_TRUE(ui.boxes.empty()) << "no question, no bundle notice, no logout question";
    EXPECT_EQ(ui.dialogs.size(), 1u) << "no second cart dialog, no login dialog";
    // No request at all is sent, so neither the coupon lookup nor a logout reaches the store.
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_FALSE(ui.at(kMain, IDC_BUNDLE_PRICING).checked) << "the box is left as it was";
    EXPECT_TRUE(session().loggedIn);

    // Closed: the commands work again.
    click(IDC_ADD_TO_CART);
    EXPECT_EQ(cartIds().size(), 2u);
}

TEST_F(CartCommandsTest, TheBundleNoticeShowsTheStoresNamesWithinBounds) {
    // A NUL in the bundle name and an overlong product name are shown as in other store texts. The
    // NUL becomes a space, and 300 characters are cut to 97 plus "...".
    catalog().selected.offerBundleName = std::string("Harbor\0Bundle", 13);
    catalog().selected.name = std::string(300, 'N');
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    click(IDC_BUNDLE_PRICING);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "When you select Add to Cart we will also add Harbor Bundle at a discounted price of "
                                "$6.73. Note that if you remove " + std::string(97, 'N') +
                                    "... from your cart Harbor Bundle will also be removed.");
}

// Shown for any rate that cannot be used to work out tax; the store's rate never appears in it.
const std::string kNoTaxRate =
    "Purchases are not possible right now: the store did not send a valid tax rate for your account, so the tax of "
    "an order cannot be worked out. You can still browse the products and download the ones you own.\r\n\r\n"
    "Please try again later, or contact support if this keeps happening.";

TEST_F(CartCommandsTest, ARateThatIsNoRateBuysNothing) {
    struct Case {
        const char* rate;
        bool buys;
    } cases[] = {
        {"0.07", true}, {"0", true}, {"-0.5", false}, {"0.12345678901234567890", false}, {"seven", false}, {"", false},
    };
    for (const Case& c : cases) {
        cartClear();
        // Selecting away and back resets the caption to the product's out-of-cart state before
        // each case.
        select(harbor + 2);  // shown anew, out of the cart
        select(harbor);
        ui.boxes.clear();
        transport.requests.clear();
        transport.reply(kCouponPath, "failed|We found no upgrade discount for this product.");
        session().taxRate = c.rate;
        click(IDC_ADD_TO_CART);
        if (c.buys) {
            EXPECT_EQ(cartIds(), std::vector<std::string>{"harbor"}) << c.rate;
            EXPECT_TRUE(ui.boxes.empty()) << c.rate;
            continue;
        }
        EXPECT_TRUE(cartIds().empty()) << c.rate;
        // The rate is checked before the coupon lookup, so a refused add sends nothing.
        EXPECT_TRUE(transport.requests.empty()) << c.rate << ": not even the coupon lookup";
        EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)") << c.rate;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.rate;
        EXPECT_EQ(ui.boxes[0].text, kNoTaxRate) << c.rate;
        EXPECT_EQ(ui.boxes[0].caption, "Purchases Not Possible") << c.rate;
        EXPECT_EQ(ui.boxes[0].style, kMbIconExclamation) << c.rate;
        EXPECT_EQ(ui.boxes[0].owner, kMain) << c.rate;
    }
}

TEST_F(CartCommandsTest, ACartFilledBeforeTheRateWentWrongIsNotCheckedOutButCanBeEmptied) {
    transport.reply(kCouponPath, "failed|We found no upgrade discount for this product.");
    click(IDC_ADD_TO_CART);
    ASSERT_EQ(cartIds(), std::vector<std::string>{"harbor"});
    // The rate is checked again at checkout, not only when items are added.
    session().taxRate = "-0.5";  // a later login answered wrongly

    click(IDC_CHECKOUT);
    // The check fails before the cart dialog would open, so no dialog of any kind appears.
    EXPECT_TRUE(ui.dialogs.empty()) << "neither the cart dialog nor checkout";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Purchases Not Possible");

    // Removal is not a purchase, so it works without a valid rate and shows no box.
    click(IDC_ADD_TO_CART);  // Remove
    EXPECT_TRUE(cartIds().empty());
    EXPECT_EQ(ui.boxes.size(), 1u) << "removing says nothing";
}

}  // namespace
}  // namespace orvane::test
