// The cart and the checkout's values. Owned by the commerce subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "commerce/cart_item.h"

namespace orvane {

struct CommerceState {
    std::array<CartItem, kCartSlots> cart{};
    bool cartFilled = false;
    int removeMode = 0;  // 1 while Add to Cart offers "Remove"
    std::string productList;
    std::int64_t subtotalCents = 0;  // the cart's subtotal in cents
    std::string totalText;
    std::string taxText;             // the cart's tax sum, two decimals
    std::string checkoutReply;
    std::string summaryText;
    int checkoutOutcome = 0;
    // While the cart dialog or checkout is open the main window stays
    // enabled (its download timer keeps running); its commands that change
    // the cart or the login are not carried out meanwhile.
    bool cartDialogsOpen = false;
    // A purchase request is on its way to the store: quitting now leaves its
    // outcome unknown.
    bool purchaseInFlight = false;
    // A purchase left without the store confirming it: the next one is sent
    // only after the customer has been told the risk.
    bool purchaseUnconfirmed = false;
};

CommerceState& commerce();

}  // namespace orvane
