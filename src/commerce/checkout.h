// Checkout: the secure purchasing dialog (template 1013). It shows the order's
// subtotal, tax and total, and pays for the cart by card or through a PayPal
// session in the customer's browser; an approved purchase empties the cart.
#pragma once

#include <string>

#include "net/store_request.h"
#include "platform/platform.h"

namespace orvane {

class CommerceHost;
struct ApprovalTexts;

// The card form as read for one attempt. It lives in the dialog alone and is
// overwritten as soon as a request has been sent and when the dialog ends.
struct CardForm {
    std::string number, expiry, ccv, name;
    void wipe();
    CardForm() = default;
    CardForm(const CardForm&) = delete;
    CardForm& operator=(const CardForm&) = delete;
    ~CardForm() { wipe(); }
};

// Results of submitPurchase besides n > 0, the length of an approved reply.
enum PurchaseResult : int {
    kPurchaseRefused = -1,       // "Error:", "Declined" or "no_serial"
    kPurchaseUnrecognised = 0,   // any other reply, none, or a request that could not be built
};

class CheckoutDialog : public DialogLogic {
public:
    explicit CheckoutDialog(CommerceHost& host) : host_(host) {}
    ~CheckoutDialog() override;

    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;
    bool onNotify(Window dialog, int id, int code) override;

    // 1 when the card form may be sent; -2 (with a message) otherwise.
    int validateCardForm(Window dialog);
    // Sends the purchase, by card or with the PayPal session's token.
    int submitPurchase(Window dialog, bool paypal);
    // "1. Login to PayPal": 1 a session was opened (the browser shows its
    // page), 0 the store refused or answered something else, -1 a failure inside.
    int startPaypalSession(Window dialog);

    // The result of the last purchase attempt (0 when none was made).
    int result() const { return result_; }
    const std::string& paypalSession() const { return paypalSession_; }
    // Whether card data read from the form is held (between reading and sending it).
    bool holdsCardData() const {
        return !(card_.number.empty() && card_.expiry.empty() && card_.ccv.empty() && card_.name.empty());
    }

private:
    void cardMode(Window dialog);
    void paypalMode(Window dialog);
    // After a failed attempt: the purchase button of the mode shown.
    void enableCurrentButton(Window dialog);
    void pay(Window dialog, bool paypal);
    void end(Window dialog);
    std::string purchaseBody(bool paypal) const;
    ExchangeResult exchange(const std::string& path, std::string& body, ExchangeKind kind);
    // While a purchase is on its way, nothing that could send it again or
    // leave checkout acts.
    void lockForPurchase(Window dialog, bool locked);
    // After a purchase the store did not confirm: a new one is sent only when
    // the customer says so, knowing the risk.
    bool mayBuyAgain(Window dialog);
    // The approved path: the cart emptied, the confirmation shown.
    int approve(Window dialog, const std::string& reply, const ApprovalTexts& texts);
    // No whole answer after the request left: the store's purchases tell.
    int unknownOutcome(Window dialog);

    CommerceHost& host_;
    CardForm card_;
    std::string paypalSession_;
    bool paypal_ = false;  // PayPal mode is shown
    int result_ = 0;
};

// Opens checkout for the cart. Returns the length of the approved reply (reply
// then holds it whole: "approved|" and the order number); 0 when nothing was
// bought or checkout did not open; -1 when the cart is empty or the last
// attempt was refused.
int openCheckout(std::string& reply, CommerceHost& host);

}  // namespace orvane
