#include "win32/message_pump.h"

#include <atomic>
#include <vector>

#include "main_window_ids.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane::win32 {

namespace {

std::atomic<bool> g_quit{false};
int g_depth = 0;  // waits running on the window's thread, one inside another

// The longest a wait sleeps without looking at the thread's queue.
constexpr DWORD kLivenessMs = 1000;

HWND mainWindow() { return reinterpret_cast<HWND>(windows().mainWindow); }

bool isExitButton(HWND target) {
    return target && GetParent(target) == mainWindow() && GetDlgCtrlID(target) == IDC_EXIT;
}

bool isInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// What may act while the thread waits: the Exit button, the main window's
// frame (title bar, its buttons, Alt+F4), pointer movement anywhere, and
// whatever is not the customer's input (paints, timers, the system's own
// messages). A click posted to another button, a key to a dialog, a request
// to close a dialog are dropped: they would start work in the middle of
// work, on a screen that is about to change.
bool mayActDuringWait(const MSG& m) {
    const HWND main = mainWindow();
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSEHOVER:
        return true;
    case BM_CLICK:
        return isExitButton(m.hwnd);
    case WM_CLOSE:
        return m.hwnd == main;
    case WM_SYSCOMMAND:
        return m.hwnd == main && (m.wParam & 0xFFF0) == SC_CLOSE;
    case WM_COMMAND:
        return m.hwnd == main && (LOWORD(m.wParam) == IDC_EXIT || LOWORD(m.wParam) == IDCANCEL);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return m.wParam == VK_F4 && main && GetAncestor(m.hwnd, GA_ROOT) == main;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return m.wParam == VK_ESCAPE && main && GetAncestor(m.hwnd, GA_ROOT) == main;
    default:
        break;
    }
    if (!isInput(m.message)) return true;
    if (isExitButton(m.hwnd)) return true;
    return m.hwnd == main && m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK;
}

struct Depth {
    Depth() { ++g_depth; }
    ~Depth() { --g_depth; }
};

}  // namespace

void noteQuit() { g_quit = true; }
bool quitRequested() { return g_quit; }
bool pumping() { return g_depth > 0; }

PumpResult pumpUntil(HANDLE event, std::uint64_t deadline) {
    Depth depth;
    std::vector<MSG> heldBack;
    PumpResult result = PumpResult::TimedOut;
    for (;;) {
        if (g_quit) {
            result = PumpResult::Quit;
            break;
        }
        const std::uint64_t now = GetTickCount64();
        if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
            result = PumpResult::Signalled;
            break;
        }
        if (now >= deadline) {
            result = PumpResult::TimedOut;
            break;
        }
        const std::uint64_t left = deadline - now;
        const DWORD wait = left > kLivenessMs ? kLivenessMs : static_cast<DWORD>(left);
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &event, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            result = PumpResult::Signalled;
            break;
        }
        MSG m;
        if (woke != WAIT_OBJECT_0 + 1) {
            // A quiet moment (or a failed wait): look at the queue all the same.
            // A thread that has not asked for a message for 5 s counts as hung
            // the moment it stops waiting, and other programs' messages to the
            // box shown right after a long wait would be refused.
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            continue;
        }
        while (!g_quit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The outer loops end on it too.
                g_quit = true;
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            if (m.message >= WM_APP && m.message < WM_APP + kFirstDrawingMessage) {
                heldBack.push_back(m);
                continue;
            }
            if (!mayActDuringWait(m)) continue;
            // Esc in the main window is its close box's key.
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE &&
                IsDialogMessageA(reinterpret_cast<HWND>(windows().mainWindow), &m))
                continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) break;
        }
    }
    for (const MSG& m : heldBack) PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    return result;
}

}  // namespace orvane::win32
