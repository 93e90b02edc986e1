// The account verification dialog (template 1108), shown after a new
// account has been created.
#pragma once

#include "platform/platform.h"

namespace orvane {

class VerificationDialog : public DialogLogic {
public:
    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;

private:
    void checkVerified(Window dialog, bool couldNotVerify);
    void resend(Window dialog);
};

// Opens the dialog modally with dialogParent as owner and keeps its result
// in accountVerified: 1 when the store reported the account verified, else 0.
int openVerification();

}  // namespace orvane
