// Opens checkout through the fakes for the targets of the checkout's replies:
// a logged-in customer with two items in the cart, the customer's part in the
// dialog played as the checkout tests play it, and what must hold of the
// cart and the card whatever the store answered.
#pragma once

#include <string>
#include <vector>

#include "account/session.h"
#include "checkout_dialog_ids.h"
#include "commerce/cart.h"
#include "commerce/checkout.h"
#include "commerce/commerce_state.h"
#include "commerce_fixture.h"
#include "fuzz_support.h"

namespace orvane::fuzz {

inline const char kProcessPath[] = "/cgi-bin/orvaneprocess1.asp";
inline const char kPaypalPath[] = "/orvanepaypal1.asp";
inline const char kCard[] = "4111111111111111";

// A started store, a held and accepted login, two items in the cart.
inline void checkoutReady(Ports& ports) {
    ports.customerReady("erin@orvane.test", "emptypass");
    session().welcomeShown = true;
    session().userName = "Erin Blake";
    ports.clock.time.year = 2026;
    FUZZ_CHECK(cartAdd("abc01", "Sky Pack", "29.99", "", "US", "") == kCartAdded);
    FUZZ_CHECK(cartAdd("abc02", "Sea Pack", "5.01", "CODE5", "US", "") == kCartAdded);
}

inline void press(Window d, DialogLogic& logic, int id) { logic.onCommand(d, id, kBnClicked); }

// A click on a radio button checks it before the dialog hears of it.
inline void choose(Ports& ports, Window d, DialogLogic& logic, int radio) {
    ports.ui.check(d, radio, true);
    press(d, logic, radio);
}

inline void fillCard(Ports& ports, Window d) {
    ports.ui.setText(d, IDC_CHECKOUT_CARD_NUMBER, kCard);
    ports.ui.setText(d, IDC_CHECKOUT_MONTH, "12");
    ports.ui.setText(d, IDC_CHECKOUT_YEAR, "30");
    ports.ui.setText(d, IDC_CHECKOUT_CCV, "123");
    ports.ui.setText(d, IDC_CHECKOUT_CARD_NAME, "Erin Blake");
}

inline std::vector<std::string> cartIds() {
    std::vector<std::string> ids;
    for (const CartItem& item : commerce().cart)
        if (!item.productId.empty()) ids.push_back(item.productId + "|" + item.price + "|" + item.couponCode);
    return ids;
}

// Every text the session and commerce parts keep, but the store's reply
// itself: no card number may stay in them once a purchase was sent.
inline std::string keptTexts() {
    std::string all;
    const SessionState& s = session();
    for (const std::string* t : {&s.email, &s.password, &s.userName, &s.taxRate, &s.loginEmail, &s.welcomeName})
        all += *t + "\n";
    const CommerceState& c = commerce();
    for (const std::string* t : {&c.productList, &c.totalText, &c.taxText, &c.summaryText}) all += *t + "\n";
    for (const CartItem& item : c.cart) all += item.productId + item.name + item.price + item.couponCode + item.tax + "\n";
    return all;
}

}  // namespace orvane::fuzz
