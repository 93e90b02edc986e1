// Which of the main window's login and commerce controls are usable, as one
// rule of the program's state. The main view applies it wherever that state
// changes (login, start-up, a product shown, the cart).
#pragma once

namespace orvane {

struct ProgramFacts {
    bool signedIn = false;        // logged in, and the header greets the customer by name
    bool productsListed = false;  // the last catalogue fetch gave products
    bool ownedShown = false;      // the detail panel shows an owned product (library mode)
    int cartCount = 0;
};

struct MainButtons {
    bool login = false, logout = false, editAccount = false;
    bool addToCart = false, applyCoupon = false, checkout = false, bundlePricing = false;
    // The product's title, information and support button.
    bool productDetails = false;
};

MainButtons mainButtons(const ProgramFacts& facts);

}  // namespace orvane
