// The login dialog (template 1001).
#pragma once

#include "platform/platform.h"

namespace orvane {

// Supplies the login template's behaviour through the DialogLogic hooks: setup on init, plus
// command and notification handling.
class LoginDialog : public DialogLogic {
public:
    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;
    bool onNotify(Window dialog, int id, int code) override;

private:
    void login(Window dialog);
};

}  // namespace orvane
