// The program's window handles that every dialog needs: the module instance,
// the main window (owner of the window's own messages) and the owner that an
// open modal dialog hands to the dialogs it opens. Set by the main window and
// by each modal dialog as it opens; read by the flows that show a message.
#pragma once

#include "platform/platform.h"

namespace orvane {

struct WindowHandles {
    void* instance = nullptr;
    Window mainWindow = 0;
    // Modal dialogs are not owned by the main window, which stays enabled
    // while they are open: each dialog records here the owner of the dialogs
    // and messages it opens.
    Window dialogParent = 0;
};

WindowHandles& windows();

}  // namespace orvane
