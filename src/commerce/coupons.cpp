#include "commerce/coupons.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "account/remembered_login.h"
#include "account/session.h"
#include "base/display_text.h"
#include "base/money.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/product_record.h"
#include "commerce/cart.h"
#include "commerce/commerce_host.h"
#include "commerce/coupon_dialog.h"
#include "msgbox/app_message_box_params.h"
#include "net/store_request.h"
#include "net/store_state.h"
#include "platform/message_box_styles.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

constexpr std::size_t kCodeMax = 16;   // a coupon code in the list entry and the cart item
constexpr int kYesSlot = 17, kNoSlot = 9;  // caption slots of the message box

// Every message of the coupons is owned by the main window; nullptr shows the
// box's default caption.
int say(const std::string& text, const char* caption, unsigned style = kMbIconExclamation,
        const AppMessageBoxParams* params = nullptr) {
    return platform().ui->messageBox(windows().mainWindow, text.c_str(), caption, style, params);
}

// The list entry of the selected product, or null when none is shown.
ProductEntry* selectedEntry() {
    CatalogState& c = catalog();
    if (c.selectedIndex < 0 || c.selectedIndex >= static_cast<int>(c.products.size())) return nullptr;
    return &c.products[static_cast<std::size_t>(c.selectedIndex)];
}

// An automatic reply's second field: "price*code". A reply without "*" is a
// price without a code.
void splitPriceAndCode(const std::string& field, std::string& price, std::string& code) {
    std::vector<std::string> parts = splitFields(field, '*');
    price = parts[0];
    code = parts.size() > 1 ? parts[1] : std::string();
}

// A code that goes into the product list at checkout whole: nothing the list
// cannot carry, and no longer than the entry and cart fields.
bool usableCode(const std::string& code) { return code.size() <= kCodeMax && fitsProductList(code); }

void setEntry(const std::string& price, const std::string& code) {
    if (ProductEntry* entry = selectedEntry()) {
        entry->setPrice(price);
        entry->setCouponCode(code);
    }
}

AppMessageBoxParams couponTypeCaptions() {
    AppMessageBoxParams params;
    params.useCustomCaptions = 1;
    params.options = AMB_OPT_NEWER_LOOK;
    std::strncpy(params.customCaptions[kYesSlot], "Auto-Lookup (Upgrades Only)", kCaptionBytes - 1);
    std::strncpy(params.customCaptions[kNoSlot], "Enter Manually", kCaptionBytes - 1);
    return params;
}

}  // namespace

int requestCoupon(std::string& reply, const std::string& productId, const std::string& coupon) {
    reply.clear();
    if (!store().storeReady) return kCouponStoreNotReady;
    if (!usableCredentials(session().email, session().password)) return kCouponNoCredentials;
    if (coupon.size() < 4) return kCouponTooShort;
    try {
        // The store reads these keys in this order; there is no "action=".
        const std::string body = "email=" + rawValue(session().email) + "&password=" + rawValue(session().password) +
                                 "&vendorid=" + store().identity.vendorId + "&productid=" + rawValue(productId) +
                                 "&coupon=" + rawValue(coupon) + store().versionSuffix;
        reply = postToStore("/orvanecoupon1.asp", body);
        return static_cast<int>(reply.size());
    } catch (...) {
        reply.clear();
        return 0;
    }
}

bool isPriceText(const std::string& text) {
    if (text.empty()) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0;
    in >> value;
    if (in.fail()) return false;
    if (in.peek() != std::char_traits<char>::eof()) return false;  // characters after the number
    return value != 0 || text[0] == '0';
}

bool isChargeablePrice(const std::string& text) {
    return isPriceText(text) && isMoneyText(text) && fitsItemPrice(text);
}

void autoCoupon() {
    SelectedProduct& p = catalog().selected;
    // Bundles take no coupons; the store is not asked.
    if (isBundleId(p.productId)) return;
    std::string reply;
    requestCoupon(reply, p.productId, "auto");
    std::vector<std::string> fields = splitFields(reply, '|');
    if (fields.size() != 2 || fields[0] != "success") return;
    std::string price, code;
    splitPriceAndCode(fields[1], price, code);
    if (!isChargeablePrice(price) || !usableCode(code)) return;
    p.price = price;
    p.couponCode = code;
    if (code.empty()) return;
    say("We were able to locate an upgrade/bundle coupon for you. The new discounted price of $" + price +
            " has been set for the selected product.",
        "Coupon Successfully Applied");
    setEntry(price, code);
}

void applyCoupon(CommerceHost& host) {
    SelectedProduct& p = catalog().selected;
    // The same bundle test as the cart's: the prefix in any letter case. A
    // product the cart holds as a bundle's member is charged its part of the
    // bundle, and takes no coupon either.
    if (isBundleId(p.productId) || cartBundleMember(p.productId)) {
        say("Coupons or vouchers cannot be applied to bundles.", "Coupon Error");
        return;
    }
    const AppMessageBoxParams captions = couponTypeCaptions();
    const int answer = say("Would you like us to auto-lookup an available coupon or enter one manually?\r\n\r\n"
                           "Note: Auto-Lookup applies only to upgrade discounts that are associated with a previous "
                           "purchase.",
                           "Select Coupon Type", AMB_NO_STRING_TABLE | kMbYesNoCancel | kMbIconQuestion, &captions);
    const bool automatic = answer == kIdYes;
    if (!automatic && answer != kIdNo) return;

    std::string typed, reply;
    if (automatic) {
        requestCoupon(reply, p.productId, "auto");
    } else {
        typed = inputBox("Enter a Coupon", "Coupon for " + p.name +
                                               "... Please enter a coupon code below and select the Submit button. If "
                                               "the coupon is valid the price will be automatically adjusted.");
        if (typed == "-1") return;
        // A code is sent whole or not at all: one that does not fit the
        // entry, or that holds a separator of the checkout's product list,
        // could never reach the store as typed.
        if (typed.empty() || !usableCode(typed)) {
            say("Please enter a valid coupon code.", nullptr);
            return;
        }
        requestCoupon(reply, p.productId, typed);
    }

    std::vector<std::string> fields = splitFields(reply, '|');
    if (fields.size() != 2) {
        say("There was an error applying the selected coupon.", nullptr);
        return;
    }
    if (fields[0] != "success") {
        // The store's own words, shown within bounds.
        const std::string message = displayText(fields[1]);
        say(startsWith(fields[1], "We ") ? message
                                        : "There was an error applying the coupon. The message received from the "
                                          "server is:\r\n\r\n" + message,
            "Server Message");
        return;
    }
    std::string price, code;
    if (automatic) {
        splitPriceAndCode(fields[1], price, code);
    } else {
        price = fields[1];
        code = typed;
    }
    if (!isChargeablePrice(price) || !usableCode(code)) {
        p.couponCode.clear();
        say("The selected coupon has an invalid configuration. Please contact support.", nullptr);
        return;
    }
    const CartPresence presence = cartState(p.productId);
    const bool inCart = presence == kInCart || presence == kInCartLinked;
    // The item is repriced where it is: whatever is linked with it stays. A
    // price the cart already holds is never raised: the item, the product and
    // its entry then stay as they were.
    const RepriceResult repriced = inCart && !code.empty() ? cartReprice(p.productId, price, code) : kRepriced;
    if (repriced == kRepriceHigher) {
        std::string held;
        cartItemPrice(p.productId, held);
        say("The coupon's price of $" + price + " is not lower than the price of $" + held +
                " your cart already holds for this product. Your cart keeps its price.",
            "Coupon Error");
        return;
    }
    p.price = price;
    p.couponCode = code;
    if (p.couponCode.empty()) return;  // an automatic price without a code changes the price alone
    if (repriced == kRepriceRefused) {
        say("There was an error applying the discount to the selected product.", nullptr);
        return;
    }

    std::string text;
    if (inCart) {
        host.showBuyCaption("Remove ($" + p.price + ")");
        text = "The selected coupon has successfully been applied. Your new price of $" + p.price +
               " is now reflected in the cart.";
    } else {
        host.showBuyCaption("Add to Cart ($" + p.price + ")");
        text = "The selected coupon has successfully been applied. Your new price of $" + p.price +
               " has been set for the selected product.";
    }
    say(text, "Coupon Successfully Applied");
    setEntry(p.price, p.couponCode);
}

}  // namespace orvane
