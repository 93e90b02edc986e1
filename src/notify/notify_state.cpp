/*
 * Holds the single NotifyState of the process, created on the first call.
 */
#include "notify/notify_state.h"

namespace orvane {

NotifyState& notifications() {
    static NotifyState part;
    return part;
}

}  // namespace orvane
