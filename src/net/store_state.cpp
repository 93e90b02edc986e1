/*
 * Holds the program's one StoreState, built on the first call.
 */
#include "net/store_state.h"

namespace orvane {

StoreState& store() {
    static StoreState part;
    return part;
}

}  // namespace orvane
