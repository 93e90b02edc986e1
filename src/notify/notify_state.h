// The pending store notification: what the last fetch received. Owned by the
// notification subsystem; written by fetchNotification, read by the dialog.
#pragma once

#include <string>

namespace orvane {

struct NotifyState {
    std::string notificationId;    // at most 10 characters, spaces removed
    std::string notificationText;  // the message, any length, may hold line breaks
};

NotifyState& notifications();

}  // namespace orvane
