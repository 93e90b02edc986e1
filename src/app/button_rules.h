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
    bool startingUp = false;      // store start-up is under way (the window may be shown already)
};

struct MainButtons {
    bool login = false, logout = false, editAccount = false;
    bool addToCart = false, applyCoupon = false, checkout = false, bundlePricing = false;
    // The product's title, information and support button.
    bool productDetails = false;
};

MainButtons mainButtons(const ProgramFacts& facts);

// Download File and Cancel. While a download is under way Cancel stays usable
// and Download File does not, whatever the panel shows meanwhile (a logout, a
// login or a refilled list may show another product); otherwise Download File
// follows the file the panel shows and Cancel is off.
struct DownloadButtons {
    bool download = false, cancel = false;
};

DownloadButtons downloadButtons(bool fileReady, bool downloadUnderway);

}  // namespace orvane
