// The message box as the user meets it: real boxes on the screen, answered
// with real key strokes from a helper thread, their windows measured against
// the layout, the clipboard read back, and screenshots kept as artifacts.
//
// Keys: the helper thread injects them with SendInput, as a keyboard would.
// They reach the box because it has made itself the foreground window, and
// the box's thread sees Ctrl held through GetKeyState because the Ctrl key
// goes through the same input queue. Clicks that need no keyboard are posted
// as BM_CLICK; Close is posted as WM_SYSCOMMAND / WM_CLOSE.
//
// On a display without a window manager (Xvfb) Wine waits two seconds for
// every window it hides unless the prefix has
// HKCU\Software\Wine\X11 Driver "Managed"="N"; with it the run takes seconds
// and Wine draws the title bars itself, so that the screenshots show them.
#include <windows.h>

#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "msgbox/box_copy_text.h"
#include "msgbox/message_box_layout.h"
#include "win32/app_message_box.h"
#include "window_capture.h"
#include "wtest.h"

using orvane::AppMessageBoxParams;
using orvane::BoxItem;
using orvane::BoxTemplate;

namespace {

// CtrlCCopiesTheBox compares the clipboard with this string verbatim, so any change to the wording
// changes the text that test expects.
const char* const kLogoutText =
    "Are you sure you want to log out? Any products in your cart or discounts applied will be lost.";
// The blank line between the two sentences is kept as \r\n\r\n, so the message control has to lay
// out a paragraph break.
const char* const kCouponText =
    "Would you like us to auto-lookup an available coupon or enter one manually?\r\n\r\n"
    "Note: Auto-Lookup applies only to upgrade discounts that are associated with a previous purchase.";

// Only Yes and No get new captions; Cancel keeps its stock text, which
// CustomCaptionsKeepTheirResultCodes checks. strcpy does no bounds check, so each caption must fit
// its slot in customCaptions.
AppMessageBoxParams couponParams() {
    AppMessageBoxParams params;
    params.useCustomCaptions = 1;
    std::strcpy(params.customCaptions[orvane::kSlotYes], "Auto-Lookup (Upgrades Only)");
    std::strcpy(params.customCaptions[orvane::kSlotNo], "Enter Manually");
    // ORed in, so any options the default-constructed params already hold stay set.
    params.options |= orvane::AMB_OPT_NEWER_LOOK;
    return params;
}

// What the helper thread saw; reported by the test's own thread afterwards.
struct Findings {
    // Only the helper thread fills this while the box is up, and report reads it only after
    // showBox has joined that thread. The vector is therefore never used by two threads at once.
    std::vector<std::string> problems;
    void expect(bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    }
    // Each problem becomes its own wtest::fail at the caller's file and line, so every failure of
    // one box points at the test that showed it.
    void report(const char* file, int line) const {
        for (const std::string& p : problems) wtest::fail(file, line, p);
    }
};

// The buffer is zeroed first, so a window with no text or a failed call gives "". Longer texts are
// cut to 4095 characters.
std::string textOf(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Carries the result out of the enumeration callback through its LPARAM.
struct FindBox {
    HWND found = nullptr;
};
// "#32770" is the system dialog class. Invisible dialogs are skipped, so a box still being created
// is not taken. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK findDialog(HWND window, LPARAM data) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<FindBox*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

// Looks only at the top-level windows of threadId. It polls every 20 ms, so the timeout is
// approximate, and it gives nullptr once the timeout has passed.
HWND waitForBox(DWORD threadId, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        FindBox find;
        EnumThreadWindows(threadId, findDialog, reinterpret_cast<LPARAM>(&find));
        if (find.found) return find.found;
        Sleep(20);
    }
    return nullptr;
}

// Fills in both the virtual key and its scan code from MapVirtualKeyA. One call injects one event,
// down or up.
void key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}
// A full keystroke: down, then up.
void press(WORD vk) {
    key(vk, false);
    key(vk, true);
}
// The order matters. Ctrl goes down before the key and up after it, so Ctrl is still held when the
// key reaches the box; releasing it first would deliver a plain key.
void pressWithCtrl(WORD vk) {
    key(VK_CONTROL, false);
    press(vk);
    key(VK_CONTROL, true);
}

// Returns the flag itself, so it is true as soon as the box's call has returned, even if that
// happens on the last poll.
bool waitReturned(const std::atomic<bool>& returned, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && !returned; waited += 20) Sleep(20);
    return returned;
}

// Keys go to the foreground window: wait until the box is it.
bool waitForeground(HWND box) {
    // A fixed limit of about three seconds, polled every 20 ms.
    for (int waited = 0; waited < 3000; waited += 20) {
        if (GetForegroundWindow() == box) return true;
        Sleep(20);
    }
    return false;
}

// Shows a box on this thread while driver acts on it from a helper thread.
// A box left open by a failed check is answered with its first button, and
// failing that the box's loop is stopped, so that the program always ends.
struct Run {
    // AppMessageBox's return value. sawBox stays false when the helper never found a box; the
    // driver then never ran and findings stays empty, which is why tests check sawBox.
    int result = 0;
    bool sawBox = false;
    Findings findings;
};
// The box runs its modal loop on the calling thread, and the helper finds it by that thread's id.
// driver must leave the box answered, or the fallbacks below end it.
Run showBox(HWND parent, const char* text, const char* caption, unsigned style, const AppMessageBoxParams* params,
            const std::function<void(HWND box, Findings&)>& driver, bool drainQuit = true) {
    Run run;
    // Taken before the helper starts, because inside the helper GetCurrentThreadId would name the
    // helper.
    const DWORD uiThread = GetCurrentThreadId();
    // Written only by this thread, after AppMessageBox has returned; the helper polls it to know
    // whether its driver ended the box.
    std::atomic<bool> returned{false};
    // The lambda captures run, returned and driver by reference; they outlive it because
    // helper.join() comes before showBox returns.
    std::thread helper([&] {
        HWND box = waitForBox(uiThread, 5000);
        // No box within five seconds: the helper ends without running the driver, and sawBox stays
        // false.
        if (!box) return;
        run.sawBox = true;
        Sleep(200);  // let it paint
        driver(box, run.findings);
        // A bound, not a measure: without the harness's window settings
        // Wine takes about two seconds for every window it hides, and ending
        // a box can hide more than one.
        if (waitReturned(returned, 15000)) return;
        // Pushed directly rather than through expect, since this case is always a failure.
        run.findings.problems.push_back("the box did not return after its driver");
        if (IsWindow(box)) {
            // The first Button child's control id is sent as a WM_COMMAND, as if that button were
            // clicked; IDOK is used when the box has no button.
            HWND first = FindWindowExA(box, nullptr, "Button", nullptr);
            PostMessageA(box, WM_COMMAND, first ? GetDlgCtrlID(first) : IDOK, 0);
            if (waitReturned(returned, 2000)) return;
        }
        // The last resort. WM_QUIT with code 99 ends the box's loop, and drainQuit removes it
        // again afterwards.
        PostThreadMessageA(uiThread, WM_QUIT, 99, 0);
    });
    // Blocks this thread until the box ends, however the helper ends it.
    run.result = AppMessageBox(parent, text, caption, style, params);
    // Set only after the call returns, so waitReturned never reports a box that is still up.
    returned = true;
    helper.join();
    // Removes any leftover WM_QUIT so it cannot end the next box or test.
    // BoxEndsWithItsDestroyedOwner and QuitEndsTheBoxAndIsPostedAgain pass false to examine the
    // queue themselves.
    if (drainQuit) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    return run;
}

// Reads CF_TEXT only. It gives "" when there is no text on the clipboard, and the marker string
// when the clipboard cannot be opened.
std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<clipboard not opened>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// size()+1 copies the terminating zero as well. After SetClipboardData the memory belongs to the
// clipboard, so it is not freed here.
void putOnClipboard(const std::string& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

// Converts both corners from screen coordinates to the parent's client coordinates; the count 2
// makes MapWindowPoints treat the RECT as two POINTs.
RECT childRect(HWND parent, HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// For example, RECT{10,20,110,44} becomes "(10,20)-(110,44)".
std::string describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: a.right 100
// and b.left 100 gives false.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The real window against the layout: client size and every control where
// the dialog manager puts the template's dialog units, within a conversion
// step of the layout's pixels; nothing clipped, nothing overlapping.
void checkAgainstLayout(HWND box, const BoxTemplate& layout, Findings& f) {
    // The low word is the horizontal base unit and the high word the vertical one. A dialog unit
    // is a quarter of the horizontal unit and an eighth of the vertical one. The slack is one
    // dialog unit rounded up: with bases 8 and 16 it is 8/4+1 = 3 and 16/8+1 = 3 pixels.
    const LONG units = GetDialogBaseUnits();
    const int baseX = LOWORD(units), baseY = HIWORD(units);
    const int slackX = baseX / 4 + 1, slackY = baseY / 8 + 1;
    RECT client;
    GetClientRect(box, &client);
    // Exact pixels from dialog units: with cx 200 and baseX 8, MulDiv gives 400.
    f.expect(client.right == MulDiv(layout.cx, baseX, 4),
             "client width " + std::to_string(client.right) + " vs template " + std::to_string(layout.cx));
    f.expect(client.bottom == MulDiv(layout.cy, baseY, 8),
             "client height " + std::to_string(client.bottom) + " vs template " + std::to_string(layout.cy));
    // The layout's own pixel size only has to agree within one dialog unit, since it is computed
    // separately from the template.
    f.expect(std::abs(client.right - layout.widthPx) <= slackX, "client width far from the layout's pixels");
    f.expect(std::abs(client.bottom - layout.heightPx) <= slackY, "client height far from the layout's pixels");
    f.expect(textOf(box) == layout.caption, "title " + textOf(box));
    RECT frame;
    GetWindowRect(box, &frame);
    // Measured on the whole frame, title bar and borders included.
    f.expect(frame.right - frame.left <= GetSystemMetrics(SM_CXSCREEN) &&
                 frame.bottom - frame.top <= GetSystemMetrics(SM_CYSCREEN),
             "box larger than the screen: " + describe(frame));

    // Collected in the order of layout.items; the margin checks below take the first and last as
    // the left and right ends of the row.
    std::vector<RECT> buttons;
    for (const BoxItem& item : layout.items) {
        HWND control = GetDlgItem(box, item.id);
        const std::string id = std::to_string(item.id);
        f.expect(control != nullptr, "no control " + id);
        if (!control) continue;
        const RECT r = childRect(box, control);
        // The dialog manager converts position and size each on its own.
        RECT position{item.x, item.y, item.cx, item.cy};
        MapDialogRect(box, &position);
        const RECT expected{position.left, position.top, position.left + position.right,
                            position.top + position.bottom};
        f.expect(EqualRect(&r, &expected) != 0,
                 "control " + id + " at " + describe(r) + ", its dialog units give " + describe(expected));
        // The right and bottom edges get twice the slack, because the rounding of position and of
        // size can add up.
        f.expect(std::abs(r.left - item.pixels.left) <= slackX && std::abs(r.top - item.pixels.top) <= slackY &&
                     std::abs(r.right - item.pixels.right) <= 2 * slackX &&
                     std::abs(r.bottom - item.pixels.bottom) <= 2 * slackY,
                 "control " + id + " far from its layout pixels");
        f.expect(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom,
                 "control " + id + " outside the client area");
        if (item.classAtom == orvane::kButtonClass) {
            f.expect(textOf(control) == item.text, "button " + id + " text " + textOf(control));
            buttons.push_back(r);
        }
        // The text must fit its control in the control's own font.
        if (item.id == layout.messageId || item.classAtom == orvane::kButtonClass) {
            HDC dc = GetDC(control);
            // Measures in the font the control was given through WM_GETFONT, not the DC's default
            // font; the old object is selected back before the DC is released.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
            const bool message = item.id == layout.messageId;
            // The width starts at the control's width so DT_WORDBREAK wraps there; DT_CALCRECT
            // then returns the height that text needs.
            RECT need{0, 0, r.right - r.left, 0};
            DrawTextA(dc, item.text.c_str(), -1, &need,
                      DT_CALCRECT |
                          (message ? DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX : DT_SINGLELINE));
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            // Buttons must leave 8 pixels of spare width; the message may fill its control
            // exactly.
            f.expect(need.right <= r.right - r.left - (message ? 0 : 8), "text of " + id + " too wide");
            f.expect(need.bottom <= r.bottom - r.top, "text of " + id + " too high");
            // The message control may be at most 12 pixels plus one dialog unit wider than its
            // wrapped text.
            if (message)
                f.expect(r.right - r.left <= need.right + 12 + slackX,
                         "message control wider than its text: " + std::to_string(need.right) + " in " + describe(r));
        }
    }
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            f.expect(!overlaps(buttons[i], buttons[j]), "buttons overlap");
    // Each margin is 16 pixels less one dialog unit.
    if (!buttons.empty()) {
        f.expect(buttons.front().left >= 16 - slackX, "row starts too close to the left edge");
        f.expect(client.right - buttons.back().right >= 16 - slackX, "row ends too close to the right edge");
        f.expect(client.bottom - buttons.back().bottom >= 16 - slackY, "row too close to the bottom");
    }
    // The icon checks run only when the box has an icon control; the message control is looked up
    // by layout.messageId.
    if (HWND icon = GetDlgItem(box, orvane::kIconControlId)) {
        const RECT i = childRect(box, icon), m = childRect(box, GetDlgItem(box, layout.messageId));
        f.expect(i.right <= m.left, "icon not left of the message");
        f.expect(i.top < m.bottom && m.top < i.bottom, "icon not beside the message");
        for (const RECT& b : buttons) f.expect(!overlaps(i, b), "icon overlaps a button");
    }
}


// The class is registered once per process through the static flag. Pending messages are pumped
// before returning so the window is already active; NullParentAndCaption relies on that.
HWND makeOwnerWindow(const char* title) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        // WM_APP asks the window to destroy itself (from another thread).
        wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            // DestroyWindow only works on the thread that created the window, so other threads
            // post WM_APP instead of calling it.
            if (msg == WM_APP) return DestroyWindow(hwnd);
            return DefWindowProcA(hwnd, msg, wp, lp);
        };
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
        wc.lpszClassName = "OrvaneBoxTestOwner";
        RegisterClassA(&wc);
        registered = true;
    }
    HWND window = CreateWindowA("OrvaneBoxTestOwner", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 700, 500,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Made foreground and active so a box with no parent picks it as its owner.
    SetForegroundWindow(window);
    SetActiveWindow(window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return window;
}

// Posted, not sent, so the helper does not wait on the box's thread while the click ends the modal
// loop.
void clickButton(HWND box, int id) { PostMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0); }

}  // namespace

// With no caption the title falls back to "Error", and newerLook follows the Windows major version
// being 6 or more.
WTEST(NewerLookUnderThisWindows) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    CHECK(GetVersionExA(&info));
    BoxTemplate layout;
    orvane::win32::layoutAppMessageBox(layout, "x", nullptr, 0, nullptr);
    CHECK_EQ(layout.newerLook, info.dwMajorVersion >= 6);
    CHECK_EQ(layout.caption, std::string("Error"));
}

WTEST(EscAnswersPerButtonSet) {
    struct Case {
        unsigned style;
        int result;
    } cases[] = {{MB_OK, IDOK}, {MB_OK | MB_ICONINFORMATION, IDOK}, {MB_YESNOCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        Run run = showBox(nullptr, "Esc answers this box.", "Esc", c.style, nullptr, [](HWND box, Findings& f) {
            f.expect(waitForeground(box), "box is not the foreground window");
            press(VK_ESCAPE);
        });
        CHECK(run.sawBox);
        CHECK_EQ(run.result, c.result);
        run.findings.report(__FILE__, __LINE__);
    }
}

WTEST(YesNoIgnoresEscAndClose) {
    Run run = showBox(nullptr, kLogoutText, "Logout Confirmation", MB_YESNO, nullptr, [](HWND box, Findings& f) {
        // 0xFFFFFFFF is GetMenuState's failure value, so a missing Close item does not count as
        // greyed.
        const UINT state = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
        f.expect(state != 0xFFFFFFFF && (state & MF_GRAYED), "Close is not greyed");
        f.expect(waitForeground(box), "box is not the foreground window");
        press(VK_ESCAPE);
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageA(box, WM_CLOSE, 0, 0);
        // Gives the box time to handle the key and both posted closes before checking it is still
        // up.
        Sleep(500);
        f.expect(IsWindow(box) && IsWindowVisible(box), "Esc or Close ended a Yes/No box");
        press('N');  // the access key of "&No"
    });
    CHECK(run.sawBox);
    CHECK_EQ(run.result, IDNO);
    run.findings.report(__FILE__, __LINE__);
}

WTEST(CloseMenuGreyOnlyWithoutCancel) {
    struct Case {
        unsigned style;
        bool grey;
        int result;  // after Close from the title bar
    } cases[] = {{MB_OK, false, IDOK}, {MB_YESNOCANCEL, false, IDCANCEL}};
    for (const Case& c : cases) {
        Run run = showBox(nullptr, "Close me.", "Close", c.style, nullptr, [&c](HWND box, Findings& f) {
            const UINT state = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
            f.expect(((state & MF_GRAYED) != 0) == c.grey, "Close menu state");
            PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CHECK_EQ(run.result, c.result);
        run.findings.report(__FILE__, __LINE__);
    }
}

WTEST(EnterAnswersTheFirstButton) {
    const AppMessageBoxParams coupon = couponParams();
    struct Case {
        unsigned style;
        const AppMessageBoxParams* params;
        int result;
    } cases[] = {{MB_OK, nullptr, IDOK},
                 {MB_YESNO, nullptr, IDYES},
                 {MB_YESNOCANCEL | MB_ICONQUESTION, nullptr, IDYES},
                 {0x20000023, &coupon, IDYES}};
    for (const Case& c : cases) {
        Run run = showBox(nullptr, "Enter answers this box.", "Enter", c.style, c.params, [](HWND box, Findings& f) {
            f.expect(waitForeground(box), "box is not the foreground window");
            // GetFocus reports only the calling thread's focus, so the box thread's focus is read
            // through GetGUIThreadInfo. FindWindowExA gives the first Button child in z order.
            HWND focus = nullptr;
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info)) focus = info.hwndFocus;
            f.expect(focus == FindWindowExA(box, nullptr, "Button", nullptr), "focus is not on the first button");
            press(VK_RETURN);
        });
        CHECK_EQ(run.result, c.result);
        run.findings.report(__FILE__, __LINE__);
    }
}

WTEST(CustomCaptionsKeepTheirResultCodes) {
    const AppMessageBoxParams coupon = couponParams();
    struct Case {
        int click;
    } cases[] = {{IDYES}, {IDNO}, {IDCANCEL}};
    for (const Case& c : cases) {
        Run run = showBox(nullptr, kCouponText, "Select Coupon Type", 0x20000023, &coupon, [&c](HWND box, Findings& f) {
            f.expect(textOf(GetDlgItem(box, IDYES)) == "Auto-Lookup (Upgrades Only)", "Yes caption");
            f.expect(textOf(GetDlgItem(box, IDNO)) == "Enter Manually", "No caption");
            f.expect(textOf(GetDlgItem(box, IDCANCEL)) == "Cancel", "Cancel caption");
            clickButton(box, c.click);
        });
        // The clicked id comes back unchanged, whatever caption the button shows.
        CHECK_EQ(run.result, c.click);
        run.findings.report(__FILE__, __LINE__);
    }
}

WTEST(CtrlCCopiesTheBox) {
    // A known value first, so a copy that never happened would show up as "before".
    putOnClipboard("before");
    Run run = showBox(nullptr, kLogoutText, "Logout Confirmation", MB_YESNO, nullptr, [](HWND box, Findings& f) {
        f.expect(waitForeground(box), "box is not the foreground window");
        pressWithCtrl('C');
        Sleep(400);
        f.expect(IsWindow(box), "Ctrl+C ended the box");
        clickButton(box, IDNO);
    });
    CHECK_EQ(run.result, IDNO);
    run.findings.report(__FILE__, __LINE__);
    // Dashed separator lines around the caption, the text and the button row, where each button
    // text is followed by three spaces.
    const std::string d = "---------------------------\r\n";
    CHECK_EQ(clipboardText(), d + "Logout Confirmation\r\n" + d + kLogoutText + "\r\n" + d + "Yes   No   \r\n" + d);
}

WTEST(CtrlCWithTheClipboardHeldElsewhereCopiesNothing) {
    putOnClipboard("kept");
    Run run = showBox(nullptr, "Copy me.", "Busy clipboard", MB_OK, nullptr, [](HWND box, Findings& f) {
        f.expect(waitForeground(box), "box is not the foreground window");
        // The helper holds the clipboard open, so the box cannot open it during Ctrl+C.
        f.expect(OpenClipboard(nullptr) != 0, "helper could not hold the clipboard");
        pressWithCtrl('C');
        Sleep(400);
        // Released only after the 400 ms wait, so the box's attempt falls inside the hold.
        CloseClipboard();
        f.expect(IsWindow(box), "Ctrl+C ended the box");
        press(VK_ESCAPE);
    });
    CHECK_EQ(run.result, IDOK);
    run.findings.report(__FILE__, __LINE__);
    CHECK_EQ(clipboardText(), std::string("kept"));
}

WTEST(NullParentAndCaption) {
    // With no parent, the box must take the active window as owner, disable it while up and enable
    // it again afterwards.
    HWND owner = makeOwnerWindow("Owner");
    CHECK(GetActiveWindow() == owner);
    Run run = showBox(nullptr, "Owned by the active window.", nullptr, MB_ICONHAND, nullptr,
                      [owner](HWND box, Findings& f) {
                          f.expect(textOf(box) == "Error", "title is " + textOf(box));
                          f.expect(GetWindow(box, GW_OWNER) == owner, "owner is not the active window");
                          f.expect(!IsWindowEnabled(owner), "owner enabled while the box is up");
                          RECT o, b;
                          GetWindowRect(owner, &o);
                          GetWindowRect(box, &b);
                          // Centres are compared as sums of opposite edges, so no halving is
                          // needed; a difference of 2 is one pixel of centre.
                          f.expect(std::abs((o.left + o.right) - (b.left + b.right)) <= 2 &&
                                       std::abs((o.top + o.bottom) - (b.top + b.bottom)) <= 2,
                                   "box not centred on its owner");
                          press(VK_ESCAPE);
                      });
    CHECK_EQ(run.result, IDOK);
    CHECK(IsWindowEnabled(owner));
    run.findings.report(__FILE__, __LINE__);
    DestroyWindow(owner);
}

WTEST(OtherWindowsKeepTheirTimers) {
    HWND owner = makeOwnerWindow("Timer owner");
    // Static because the timer procedure is a lambda without captures converted to a TIMERPROC.
    static int ticks = 0;
    ticks = 0;
    // At 50 ms, the helper's 600 ms would give about 12 ticks; at least 5 shows the box's modal
    // loop kept dispatching them.
    SetTimer(owner, 1143, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    Run run = showBox(owner, "The owner's timer keeps running.", "Timer", MB_OK, nullptr, [](HWND box, Findings&) {
        Sleep(600);
        clickButton(box, IDOK);
    });
    KillTimer(owner, 1143);
    CHECK_EQ(run.result, IDOK);
    CHECK(ticks >= 5);
    DestroyWindow(owner);
}

WTEST(BoxEndsWithItsDestroyedOwner) {
    HWND owner = makeOwnerWindow("Short-lived owner");
    Run run = showBox(owner, "My owner goes away.", "Owner", MB_YESNO, nullptr, [owner](HWND box, Findings& f) {
        f.expect(GetWindow(box, GW_OWNER) == owner, "owner");
        // The owner destroys itself on its own thread, and the box must then return -1.
        PostMessageA(owner, WM_APP, 0, 0);
    }, false);
    CHECK_EQ(run.result, -1);
    CHECK(!IsWindow(owner));
    MSG msg;
    CHECK(!PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // ended by itself, not stopped
    run.findings.report(__FILE__, __LINE__);
}

WTEST(QuitEndsTheBoxAndIsPostedAgain) {
    const DWORD self = GetCurrentThreadId();
    Run run = showBox(
        nullptr, "A quit request ends me.", "Quit", MB_YESNO, nullptr,
        [self](HWND, Findings&) { PostThreadMessageA(self, WM_QUIT, 42, 0); }, false);
    CHECK_EQ(run.result, -1);
    MSG msg;
    CHECK(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK_EQ(static_cast<int>(msg.wParam), 42);
    run.findings.report(__FILE__, __LINE__);
}

WTEST(BoxesMatchTheirLayoutAndAreCaptured) {
    const AppMessageBoxParams coupon = couponParams();
    AppMessageBoxParams classicColoured;
    // Only the background colour is set; the newer look is not requested.
    classicColoured.backgroundColour = RGB(255, 255, 224);
    struct Case {
        const char* file;
        const char* text;
        const char* caption;
        unsigned style;
        const AppMessageBoxParams* params;
    } cases[] = {
        {"msgbox-startup-error.png", "Error: Could not initialize cart.", nullptr, 0x30, nullptr},
        {"msgbox-logout.png", kLogoutText, "Logout Confirmation", MB_YESNO, nullptr},
        {"msgbox-coupon-type.png", kCouponText, "Select Coupon Type", 0x20000023, &coupon},
        {nullptr, "", "Empty", MB_YESNOCANCEL | MB_ICONINFORMATION, nullptr},
        {"msgbox-ampersand-tabs.png", "Tabs\tand an ampersand: R&D.\nSecond line", "Own colour", MB_OK,
         &classicColoured},
    };
    for (const Case& c : cases) {
        BoxTemplate layout;
        // Computed from the same arguments as the box before it is shown, so the helper compares
        // the live window with it.
        orvane::win32::layoutAppMessageBox(layout, c.text, c.caption, c.style, c.params);
        Run run = showBox(nullptr, c.text, c.caption, c.style, c.params, [&](HWND box, Findings& f) {
            checkAgainstLayout(box, layout, f);
            if (c.file) f.expect(wcapture::screenshot(box, c.file), std::string("screenshot ") + c.file);
            // Each box is answered with its default button, and the result must be that same id.
            clickButton(box, layout.defaultButtonId);
        });
        CHECK(run.sawBox);
        CHECK_EQ(run.result, static_cast<int>(layout.defaultButtonId));
        run.findings.report(__FILE__, __LINE__);
    }
}

// Texts far beyond what a box is made for, given to the box as they are:
// the window stays inside the work area of its screen, with its message and
// buttons inside it.
WTEST(LongTextsKeepTheBoxInsideTheWorkArea) {
    std::string words;
    while (words.size() < 100000) words += "word ";
    std::string lines;
    while (lines.size() < 30000) lines += "A line of the store's message.\r\n";
    const std::string orderNumber =
        "Your purchase has been approved! Your order number is " + std::string(300, 'A') + ".";
    struct Case {
        const char* file;
        std::string text;
        unsigned style;
        bool whole;  // the whole text fits: it is checked against the layout
    } cases[] = {
        {"msgbox-100kb.png", "Error: " + words, MB_OK, false},
        {"msgbox-30kb-lines.png", lines, MB_OK | MB_ICONEXCLAMATION, false},
        {"msgbox-300-character-word.png", orderNumber, MB_OK | MB_ICONINFORMATION, true},
    };
    // The work area comes from the monitor of this owner, which is where the boxes open.
    HWND owner = makeOwnerWindow("Long texts");
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    CHECK(GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    for (const Case& c : cases) {
        BoxTemplate layout;
        orvane::win32::layoutAppMessageBox(layout, c.text.c_str(), "Long", c.style, nullptr);
        Run run = showBox(owner, c.text.c_str(), "Long", c.style, nullptr, [&](HWND box, Findings& f) {
            RECT frame, client;
            GetWindowRect(box, &frame);
            GetClientRect(box, &client);
            f.expect(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                         frame.bottom <= work.bottom,
                     std::string(c.file) + ": box at " + describe(frame) + ", work area " + describe(work));
            // Every child is checked, not only the layout's items.
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                const RECT r = childRect(box, child);
                f.expect(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom,
                         std::string(c.file) + ": control " + std::to_string(GetDlgCtrlID(child)) + " outside");
            }
            // A full layout check only when the whole text fits.
            if (c.whole) checkAgainstLayout(box, layout, f);
            f.expect(wcapture::screenshot(box, c.file), std::string("screenshot ") + c.file);
            clickButton(box, IDOK);
        });
        CHECK(run.sawBox);
        CHECK_EQ(run.result, IDOK);
        run.findings.report(__FILE__, __LINE__);
    }
    DestroyWindow(owner);
}

int main() {
    // A hung box must not hang the run: give up after two minutes.
    std::thread([] {
        // The thread is detached, so it never keeps the process alive; output is flushed so the
        // line is written before ExitProcess(3) ends the process.
        Sleep(120000);
        std::printf("message_box_test: timed out\n");
        std::fflush(stdout);
        ExitProcess(3);
    }).detach();
    // Runs every test registered by WTEST in this file under the suite name "MessageBox".
    return wtest::runAll("MessageBox");
}
