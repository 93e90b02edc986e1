#include "commerce/checkout.h"

namespace orvane {

int openCheckout(std::string& reply, CommerceHost& /*host*/) {
    // Checkout opens here once its dialog exists.
    reply.clear();
    return 0;
}

}  // namespace orvane
