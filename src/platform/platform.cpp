/*
 * Gives the program's one Platform and WindowHandles, each built empty on first use and shared by
 * reference.
 */
#include "platform/platform.h"

#include "platform/window_handles.h"

namespace orvane {

Platform& platform() {
    static Platform ports;
    return ports;
}

WindowHandles& windows() {
    static WindowHandles handles;
    return handles;
}

}  // namespace orvane
