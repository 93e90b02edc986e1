#include "notify/notification_dialog.h"

#include "base/display_text.h"
#include "base/text.h"
#include "notify/notification.h"
#include "platform/message_box_styles.h"
#include "platform/settings.h"
#include "app_ids.h"
#include "notification_dialog_ids.h"

namespace orvane {

void NotificationDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    ui.setWindowIcon(dialog, IDI_APP_ICON);
    ui.centerOver(dialog, in_.over);
    ui.setTitle(dialog, in_.vendorName + " Notifications");
    // A multi-line edit breaks lines only at CR LF: a bare LF (or CR) from
    // the store would join two lines into one. The text scrolls: it is shown
    // whole, a NUL in it hiding nothing.
    ui.setText(dialog, IDC_NOTIFY_TEXT, displayText(crlfLineBreaks(in_.notificationText), kScrollingText));
    // The default button has the focus: the read-only text, as the first
    // control, would take it with all its text selected.
    ui.focus(dialog, IDC_NOTIFY_CONTINUE);
}

void NotificationDialog::finish(Window dialog) {
    Ui& ui = *platform().ui;
    // A failed write is not reported: the notification then shows again at
    // the next start.
    if (ui.isChecked(dialog, IDC_NOTIFY_HIDE))
        writeSetting(in_.notificationId, rememberedNotificationName(in_.vendorId));
    ui.endDialog(dialog, 0);
}

bool NotificationDialog::onCommand(Window dialog, int id, int code) {
    Ui& ui = *platform().ui;
    switch (id) {
    case IDC_NOTIFY_HIDE:
        if (code == kBnClicked && ui.isChecked(dialog, IDC_NOTIFY_HIDE))
            ui.messageBox(dialog,
                          ("This notification will be hidden when you restart this application. New notifications "
                           "from " + in_.vendorName + " will still appear.")
                              .c_str(),
                          "Notifications", kMbIconExclamation, nullptr);
        return true;
    case IDC_NOTIFY_CONTINUE:
    case kIdCancel:  // Esc or the close box
        finish(dialog);
        return true;
    default:
        return false;
    }
}

bool NotificationDialog::paintsOnWhite(int id) const { return id == IDC_NOTIFY_TEXT; }

}  // namespace orvane
