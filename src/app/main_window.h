// What the main window does with its commands, notifications, timer and first
// paint; the Win32 dialog procedure hands them over here.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvane {

// Returns true when the command was handled.
bool mainWindowCommand(int id, int code);
bool mainWindowNotify(int id, int code);
void mainWindowTimer(int id);
// Starts fetching the vendor logo in plain mode; it is drawn when it arrives,
// at (10, 4) in pixels at 96 per inch: placeLogo() puts it there at the
// window's resolution.
void loadLogo();
void placeLogo();
// The first paint (only the first one does something): posts the store
// notification check, so that its dialog opens from the message loop on a
// painted window, not between BeginPaint and EndPaint. The notification is
// shown once both the store start-up has filled the window and its reply
// (asked for at the program's start) is there.
void mainWindowFirstPaint();
// The main window's own messages (Ui::postToSelf).
enum MainWindowMessage : int {
    kCheckNotifications = 1,
    kNotificationArrived = 2,
    // Only drawing: handled also while the window waits for the store.
    kPictureArrived = kFirstDrawingMessage,
    kLogoArrived,
};
void mainWindowOwnMessage(int message);
// Only web addresses are opened for product support.
bool isWebAddress(const std::string& text);

}  // namespace orvane
