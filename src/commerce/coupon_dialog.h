// The coupon entry box (template 113): a prompt, an upper-case code field of
// 24 characters and a large preview of the code as it is typed.
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

namespace orvane {

class CouponDialog : public DialogLogic {
public:
    CouponDialog(std::string caption, std::string prompt) : caption_(std::move(caption)), prompt_(std::move(prompt)) {}

    void onInit(Window dialog) override;
    bool onCommand(Window dialog, int id, int code) override;

    // The code as submitted (at most 99 characters), or "-1" when the box was
    // cancelled, closed or left with Esc.
    const std::string& result() const { return result_; }

private:
    std::string caption_, prompt_;
    std::string result_ = "-1";
};

// Runs the box over the main window; the submitted text or "-1".
std::string inputBox(const std::string& caption, const std::string& prompt);

}  // namespace orvane
