// The cart dialog "Your Cart" (template 1049): the items with their prices,
// Remove, the total and tax note, View Account, and the way on to checkout.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace orvane {

class CommerceHost;

class CartDialog : public DialogLogic {
public:
    explicit CartDialog(CommerceHost& host) : host_(host) {}

    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;

private:
    void fillCartList(Window dialog);
    void showTotals(Window dialog);
    void removeSelected(Window dialog);

    CommerceHost& host_;
    // The cart slot each list row was filled from: a row leads to exactly its
    // item, whatever the names.
    std::vector<int> rowSlots_;
};

// Runs the dialog over the current dialog owner: 1 for "Proceed to
// Checkout" with items in the cart, 0 for any other ending; 0 at once,
// showing nothing, when the cart is empty.
int openCartDialog(CommerceHost& host);

}  // namespace orvane
