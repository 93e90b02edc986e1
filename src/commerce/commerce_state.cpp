/*
 * Returns the single CommerceState every caller shares, built on its first call.
 */
#include "commerce/commerce_state.h"

namespace orvane {

CommerceState& commerce() {
    static CommerceState part;
    return part;
}

}  // namespace orvane
