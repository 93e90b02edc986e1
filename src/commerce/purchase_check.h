// What became of a purchase whose answer never came back: the store is asked
// for the account's purchases, and the cart's products looked for among them.
#pragma once

#include <string>
#include <vector>

namespace orvane {

struct PurchaseCheck {
    // Every product of the cart is among the account's purchases now: the
    // purchase went through.
    bool wentThrough = false;
    std::string orderNumber;  // of the first of those purchases that names one
};

// The products of the cart, as the purchase sends them.
std::vector<std::string> cartProductIds();

// Asks the store for the account's purchases (the login check's request,
// which also refreshes the session's purchases) and looks for each product.
// A store that cannot be asked, or an account that owns none of them, leaves
// the purchase unconfirmed.
PurchaseCheck checkPurchaseWentThrough(const std::vector<std::string>& productIds);

}  // namespace orvane
