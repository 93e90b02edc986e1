// The main window's cart controls: Add to Cart / Remove, the Bundle Pricing
// box and Checkout (the cart dialog, then checkout), and the captions that
// follow the cart. The main window routes its commands here with its host.
#pragma once

namespace orvane {

class CommerceHost;

void addToCartClicked(CommerceHost& host);
void bundlePricingClicked(CommerceHost& host);
void checkoutClicked(CommerceHost& host);

// The captions of Add to Cart and Checkout from the cart and the selected product.
void updateCartButtons(CommerceHost& host);

}  // namespace orvane
