// The notification dialog (template 117): the vendor's message on white, the
// "Hide This Message" box and "Continue...".
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

namespace orvane {

struct NotificationDialogInput {
    std::string vendorName;
    std::string vendorId;
    std::string notificationId;    // remembered when the customer hides it
    std::string notificationText;  // shown as it came, each line break as one
    Window over = 0;               // the window the dialog is centred over
};

class NotificationDialog : public DialogLogic {
public:
    explicit NotificationDialog(NotificationDialogInput input) : in_(std::move(input)) {}
    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;
    bool paintsOnWhite(int id) const override;

private:
    void finish(Window dialog);
    NotificationDialogInput in_;
};

}  // namespace orvane
