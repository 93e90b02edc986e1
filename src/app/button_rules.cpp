#include "app/button_rules.h"

namespace orvane {

MainButtons mainButtons(const ProgramFacts& f) {
    MainButtons b;
    // Logging in, out or editing the account starts the store anew: not while it starts.
    b.login = !f.signedIn && !f.startingUp;
    b.logout = b.editAccount = f.signedIn && !f.startingUp;
    // Buying needs a login and a product for sale in the panel.
    b.addToCart = b.applyCoupon = f.signedIn && f.productsListed && !f.ownedShown;
    b.bundlePricing = f.signedIn;
    b.checkout = f.cartCount > 0 && f.productsListed;
    b.productDetails = f.productsListed;
    return b;
}

DownloadButtons downloadButtons(bool fileReady, bool downloadUnderway) {
    DownloadButtons b;
    b.download = fileReady && !downloadUnderway;
    b.cancel = downloadUnderway;
    return b;
}

}  // namespace orvane
