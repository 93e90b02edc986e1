/*
 * Drives the coupon entry box: onInit sets up the template's controls, onCommand copies each edit
 * of the code into the preview and records the result when Submit, Cancel or Esc ends the box, and
 * inputBox runs it over the main window.
 */
#include "commerce/coupon_dialog.h"

#include "coupon_dialog_ids.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {
constexpr int kCancelCommand = 2;  // IDCANCEL: Esc or the close box
constexpr int kCodeChars = 24;
constexpr int kResultChars = 99;
}  // namespace

void CouponDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    ui.centerOver(dialog, windows().mainWindow);
    // The preview is a centred, framed line (its style is in the template).
    ui.setFont(dialog, IDC_COUPON_PREVIEW, "Courier New", 18, false);
    ui.setText(dialog, IDC_COUPON_PROMPT, prompt_);
    ui.setTitle(dialog, caption_);
    ui.limitText(dialog, IDC_COUPON_CODE, kCodeChars);
    ui.enterPresses(dialog, IDC_COUPON_CODE, IDC_COUPON_SUBMIT);
    ui.focus(dialog, IDC_COUPON_CODE);
}

bool CouponDialog::onCommand(Window dialog, int id, int code) {
    Ui& ui = *platform().ui;
    switch (id) {
    case IDC_COUPON_CODE:
        if (code != kEnChange) return false;
        // Each edit copies the field's text into the preview; other notifications of the field
        // return false, unhandled.
        ui.setText(dialog, IDC_COUPON_PREVIEW, ui.getText(dialog, IDC_COUPON_CODE, kCodeChars));
        return true;
    case IDC_COUPON_SUBMIT:
        // Read with the wider limit of 99, although the field itself takes only 24.
        result_ = ui.getText(dialog, IDC_COUPON_CODE, kResultChars);
        ui.endDialog(dialog, 1);
        return true;
    case IDC_COUPON_CANCEL:
    case kCancelCommand:
        result_ = "-1";
        ui.endDialog(dialog, 0);
        return true;
    default:
        return false;
    }
}

std::string inputBox(const std::string& caption, const std::string& prompt) {
    // The dialog lives in this frame, so result() is still readable after runDialog returns.
    CouponDialog dialog(caption, prompt);
    platform().ui->runDialog(IDD_COUPON, windows().mainWindow, dialog);
    return dialog.result();
}

}  // namespace orvane
