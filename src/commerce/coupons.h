// Coupons: the coupon request, the silent upgrade lookup of Add to Cart and
// the Apply Coupon command, which write a discounted price and its code into
// the selected product, its list entry and, when it is in the cart, its item.
#pragma once

#include <string>

namespace orvane {

class CommerceHost;

// Results of requestCoupon besides n >= 0, the length of the store's reply.
enum CouponRequestResult : int {
    kCouponStoreNotReady = -1,
    kCouponNoCredentials = -2,
    kCouponTooShort = -3,  // a coupon text of fewer than 4 characters
};

// Asks the store for a coupon ("auto" looks up an upgrade discount). reply
// receives the whole reply; it is empty when nothing was sent. Returns the
// reply's length, a CouponRequestResult, or 0 after a failure inside.
int requestCoupon(std::string& reply, const std::string& productId, const std::string& coupon);

// A text that reads as one number with nothing after it ("12.50", "0"; not
// "12.50 ", "abc" or "").
bool isPriceText(const std::string& text);

// A coupon price the cart can charge: a price text made of digits and at most
// one point, that fits the cart item's price field (4 to 6 characters). A
// shorter one (".49", "0", "5.0") would be taken for the product and then
// refused by Add to Cart without a word.
bool isChargeablePrice(const std::string& text);

// The silent lookup of Add to Cart for the selected product: a price (and
// code) the account's earlier purchases entitle it to.
void autoCoupon();

// The Apply Coupon button.
void applyCoupon(CommerceHost& host);

}  // namespace orvane
