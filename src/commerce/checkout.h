// Checkout: the secure purchasing dialog (template 1013), paid by card or
// through a PayPal session.
#pragma once

#include <string>

namespace orvane {

class CommerceHost;

// Opens checkout for the cart. Returns the length of the approved reply (reply
// then holds it whole: "approved|" and the order number); 0 when nothing was
// bought or checkout did not open; -1 when the cart is empty or the last
// attempt was refused.
int openCheckout(std::string& reply, CommerceHost& host);

}  // namespace orvane
