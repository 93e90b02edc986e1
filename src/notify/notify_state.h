// The pending store notification: what the last fetch received. Owned by the
// notification subsystem; written by fetchNotification, read by the dialog.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace orvane {

struct NotifyState {
    std::string notificationId;    // at most 10 characters, spaces removed
    std::string notificationText;  // the message, any length, may hold line breaks
    // The request sent at the program's start, taken once it has ended.
    std::unique_ptr<PendingExchange> pending;
};

NotifyState& notifications();

}  // namespace orvane
