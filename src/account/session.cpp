/*
 * Gives every caller one shared SessionState, created on the first call to session() as a
 * function-local static.
 */
#include "account/session.h"

namespace orvane {

SessionState& session() {
    static SessionState part;
    return part;
}

}  // namespace orvane
