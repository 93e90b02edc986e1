// The window thread's wait for a store exchange: however long and quiet the
// wait, the thread is never taken for hung, neither during it nor the moment
// it ends (when the box that follows a long purchase appears, other
// programs' messages to it must be answered, not refused as sent to a hung
// window).
#include <windows.h>

#include "win32/message_pump.h"
#include "wtest.h"

using namespace orvane;

namespace {

HWND quietWindow() {
    HWND w = CreateWindowExA(0, "STATIC", "pump", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return w;
}

}  // namespace

WTEST(a_long_quiet_wait_leaves_the_thread_answering_when_it_ends) {
    HWND w = quietWindow();
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Longer than the 5 s after which a thread that has not looked at its
    // queue counts as hung.
    const win32::PumpResult result = win32::pumpUntil(never, GetTickCount64() + 6500);
    const BOOL hung = IsHungAppWindow(w);
    CHECK(result == win32::PumpResult::TimedOut);
    CHECK(!hung);
    CloseHandle(never);
    DestroyWindow(w);
}

WTEST(a_wait_ends_when_its_work_is_done) {
    HWND w = quietWindow();
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID event) -> DWORD {
            Sleep(300);
            SetEvent(static_cast<HANDLE>(event));
            return 0;
        },
        done, 0, nullptr);
    const ULONGLONG before = GetTickCount64();
    const win32::PumpResult result = win32::pumpUntil(done, before + 20000);
    const ULONGLONG took = GetTickCount64() - before;
    CHECK(result == win32::PumpResult::Signalled);
    CHECK(took < 10000);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    CloseHandle(done);
    DestroyWindow(w);
}

WTEST_MAIN("message_pump")
