#include "commerce/cart_commands.h"

#include <string>

#include "base/display_text.h"
#include "account/session.h"
#include "base/money.h"
#include "catalog/catalog_state.h"
#include "catalog/product_record.h"
#include "commerce/cart.h"
#include "commerce/cart_dialog.h"
#include "commerce/checkout.h"
#include "commerce/commerce_host.h"
#include "commerce/commerce_state.h"
#include "commerce/coupons.h"
#include "platform/message_box_styles.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

constexpr const char* kNoTaxRate =
    "Purchases are not possible right now: the store did not send a valid tax rate for your account, so the tax "
    "of an order cannot be worked out. You can still browse the products and download the ones you own.\r\n\r\n"
    "Please try again later, or contact support if this keeps happening.";

// Every price in the cart carries the account's tax, and the purchase sends
// the rate: a login whose rate is no rate (the store answered it wrongly)
// buys nothing. The customer learns it when trying to buy, not at every
// start: browsing and downloads are not affected.
bool purchasesPossible() {
    const SessionState& s = session();
    if (!s.loggedIn || isTaxRate(s.taxRate)) return true;
    platform().ui->messageBox(windows().mainWindow, kNoTaxRate, "Purchases Not Possible", kMbIconExclamation,
                              nullptr);
    return false;
}

const ProductEntry* selectedEntry() {
    const CatalogState& c = catalog();
    if (c.selectedIndex < 0 || c.selectedIndex >= static_cast<int>(c.products.size())) return nullptr;
    return &c.products[static_cast<std::size_t>(c.selectedIndex)];
}

void showCheckoutCount(CommerceHost& host) {
    host.showCheckoutCaption("Checkout (" + std::to_string(cartCount()) + ") Items");
}

void removeClicked(CommerceHost& host, const ProductEntry& entry) {
    const SelectedProduct& p = catalog().selected;
    if (cartRemove(p.productId) != 1) return;
    // A coupon's price is shown again once the product is out of the cart.
    const std::string& price = !entry.couponCode().empty() ? p.price : !p.salePrice.empty() ? p.salePrice : p.price;
    host.showBuyCaption("Add to Cart ($" + price + ")");
    commerce().removeMode = 0;
}

// What the customer is told when a click on Add to Cart placed nothing.
const char* notAddedText(CartAddResult result) {
    switch (result) {
    case kCartFull:
    case kCartBundleNoRoom:
        return "Your cart is full. Please check out or remove an item before adding another product.";
    case kCartOwned:
        return "You already own this product.";
    case kCartAlreadyIn:
        return "This product is already in your cart.";
    case kCartNotLoggedIn:
        return "Please log in before adding products to your cart.";
    case kCartBundleNothingPlaced:
        return "None of the products of this bundle could be added to your cart. You may already own them.";
    default:
        return "This product could not be added to your cart. Please contact support if this keeps happening.";
    }
}

void addClicked(CommerceHost& host, const ProductEntry& entry) {
    if (!purchasesPossible()) return;
    SelectedProduct& p = catalog().selected;
    if (entry.couponCode().empty()) autoCoupon();
    // The lower of the sale price and the price is charged.
    const std::string price =
        !p.salePrice.empty() && parseAmount(p.salePrice) < parseAmount(p.price) ? p.salePrice : p.price;
    // The entry's code: the coupon applied to this product, perhaps just found.
    const CartAddResult added = cartAdd(p.productId, p.name, price, entry.couponCode(), p.cartCode, p.offerBundleId);

    // The offered bundle comes with the click whatever the product's own add
    // gave, at the price its notice announced. A bundle placed before for this
    // offer makes way for the new expansion; the products added on their own
    // stay (the product just added becomes a member when the bundle holds it).
    CartAddResult bundled = kCartBundleNothingPlaced;
    if (host.bundlePricingChecked() && !p.offerBundleId.empty()) {
        cartRemoveBundleMembers(p.offerBundleId);
        bundled = cartAdd(p.offerBundleId, p.offerBundleName, p.offerBundlePrice, "", p.offerBundleCartCode, "");
    }
    if (added != kCartAdded && bundled != kCartAdded) {
        platform().ui->messageBox(windows().mainWindow, notAddedText(added), nullptr, kMbIconExclamation, nullptr);
        return;
    }
    // The caption names the price the product is charged at, when it is in the cart.
    std::string charged;
    if (cartItemPrice(p.productId, charged) != 0) return;
    host.showBuyCaption("Remove ($" + charged + ")");
    commerce().removeMode = 1;
}

}  // namespace

void addToCartClicked(CommerceHost& host) {
    const ProductEntry* entry = selectedEntry();
    if (!entry) return;
    if (commerce().removeMode == 1)
        removeClicked(host, *entry);
    else
        addClicked(host, *entry);
    showCheckoutCount(host);
}

// The notice names what the cart will charge for the whole bundle.
void bundlePricingClicked(CommerceHost& host) {
    if (!host.bundlePricingChecked()) return;
    const SelectedProduct& p = catalog().selected;
    const std::string bundle = displayText(p.offerBundleName, kStoreValue);
    platform().ui->messageBox(windows().mainWindow,
                              ("When you select Add to Cart we will also add " + bundle + " at a discounted price of $" +
                               bundleCharge(p.offerBundleId, p.offerBundlePrice) + ". Note that if you remove " +
                               displayText(p.name, kStoreValue) + " from your cart " + bundle + " will also be removed.")
                                  .c_str(),
                              "Important Cart Information", kMbIconExclamation, nullptr);
}

void updateCartButtons(CommerceHost& host) {
    const SelectedProduct& p = catalog().selected;
    if (!p.productId.empty()) {
        std::string price = !p.salePrice.empty() ? p.salePrice : p.price;
        const CartPresence presence = cartState(p.productId);
        if (presence == kInCart || presence == kInCartLinked) {
            // The caption names the price the item is charged at.
            cartItemPrice(p.productId, price);
            host.showBuyCaption("Remove ($" + price + ")");
            commerce().removeMode = 1;
        } else {
            host.showBuyCaption("Add to Cart ($" + price + ")");
            commerce().removeMode = 0;
        }
    }
    showCheckoutCount(host);
}

void checkoutClicked(CommerceHost& host) {
    if (cartCount() == 0 || !purchasesPossible()) return;
    int result = 0;
    {
        // The main window stays usable while the two dialogs are open; its
        // cart and login commands are not carried out until they are closed.
        struct Guard {
            Guard() { commerce().cartDialogsOpen = true; }
            ~Guard() { commerce().cartDialogsOpen = false; }
        } guard;
        if (openCartDialog(host) != 1) {
            updateCartButtons(host);
            return;
        }
        std::string reply;
        result = openCheckout(reply, host);
    }
    updateCartButtons(host);
    if (result != 0) host.runStoreStartup();
}

}  // namespace orvane
