// What the commerce flows (cart commands, coupons, the cart dialog and
// checkout) need of the main window and of the other subsystems' screens.
// Implemented by the main window (app/commerce_view.cpp); used by the cart
// commands, applyCoupon, openCartDialog and openCheckout, which the main
// window's commands call with it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvane {

class CommerceHost {
public:
    virtual ~CommerceHost() = default;
    // The caption of the Add to Cart button ("Add to Cart ($P)", "Remove ($P)").
    virtual void showBuyCaption(const std::string& caption) = 0;
    // The caption of the Checkout button; whether it can be pressed follows
    // the main window's button rule, from the cart's count.
    virtual void showCheckoutCaption(const std::string& caption) = 0;
    // Whether the Bundle Pricing box is ticked.
    virtual bool bundlePricingChecked() = 0;
    // The login dialog, owned by the open dialog, for checkout without a usable login.
    virtual void askForLogin() = 0;
    // The account dialog, from the cart dialog's View Account, owned by owner
    // (the cart dialog), which stays disabled while it is open.
    virtual void viewAccount(Window owner) = 0;
    // Store start-up again, after a checkout that the store answered.
    virtual void runStoreStartup() = 0;
};

}  // namespace orvane
