// The dialog procedure every modal dialog of the program shares, on a real
// dialog: an exception thrown by the dialog's logic (memory exhausted) ends
// the dialog with its failure result, 0, and the program goes on. Without
// the guard the exception would unwind through Windows' own frames and end
// the process (the runner then counts the missing summary as a failure).
#include <windows.h>

#include <functional>
#include <new>

#include "platform/platform.h"
#include "win32/win32_ui.h"
#include "wtest.h"

using namespace orvane;

namespace {

constexpr int kTemplate = 100;  // dialog_guard_test.rc
constexpr int kButton = 1001;

Win32Ui g_ui;

// A dialog whose logic each case writes.
struct ScriptedDialog : DialogLogic {
    std::function<void(HWND)> init;
    std::function<bool(HWND, int)> command;
    std::function<bool(HWND)> notify;

    void onInit(Window dialog) override {
        if (init) init(reinterpret_cast<HWND>(dialog));
    }
    bool onCommand(Window dialog, int id, int) override {
        return command && command(reinterpret_cast<HWND>(dialog), id);
    }
    bool onNotify(Window dialog, int, int) override { return notify && notify(reinterpret_cast<HWND>(dialog)); }
};

void pressLater(HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0); }

void notifyNow(HWND dialog) {
    NMHDR header = {};
    header.hwndFrom = GetDlgItem(dialog, kButton);
    header.idFrom = kButton;
    header.code = static_cast<UINT>(kNmClick);
    SendMessageA(dialog, WM_NOTIFY, kButton, reinterpret_cast<LPARAM>(&header));
}

int run(ScriptedDialog& dialog) {
    platform().ui = &g_ui;
    return g_ui.runDialog(kTemplate, 0, dialog);
}

}  // namespace

WTEST(a_dialog_that_ends_itself_gives_its_result) {
    ScriptedDialog dialog;
    dialog.init = pressLater;
    dialog.command = [](HWND d, int id) {
        if (id == kButton) EndDialog(d, 7);
        return true;
    };
    CHECK_EQ(run(dialog), 7);
}

WTEST(an_exception_while_opening_ends_the_dialog_with_zero) {
    ScriptedDialog dialog;
    dialog.init = [](HWND) { throw std::bad_alloc(); };
    CHECK_EQ(run(dialog), 0);
}

WTEST(an_exception_in_a_command_ends_the_dialog_with_zero) {
    ScriptedDialog dialog;
    dialog.init = pressLater;
    dialog.command = [](HWND, int) -> bool { throw std::bad_alloc(); };
    CHECK_EQ(run(dialog), 0);
}

WTEST(an_exception_in_a_notification_ends_the_dialog_with_zero) {
    ScriptedDialog dialog;
    dialog.init = notifyNow;
    dialog.notify = [](HWND) -> bool { throw std::bad_alloc(); };
    CHECK_EQ(run(dialog), 0);
}

WTEST_MAIN("dialog_guard")
