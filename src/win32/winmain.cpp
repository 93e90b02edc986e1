// Entry point of OrvanePurchase.exe.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/store_startup.h"
#include "catalog/catalogue.h"
#include "download/job.h"
#include "platform/crash_notice.h"
#include "platform/diag_log.h"
#include "platform/window_handles.h"
#include "win32/diagnostics.h"
#include "win32/dpapi_protection.h"
#include "win32/main_window_win32.h"
#include "win32/message_pump.h"
#include "win32/registry_settings.h"
#include "win32/win32_files.h"
#include "win32/win32_ui.h"
#include "win32/wininet_range_source.h"
#include "win32/wininet_transport.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    using namespace orvane;
    static WinInetTransport transport;
    static RegistrySettings settings;
    static DpapiProtection protection;
    static Win32Clock clock;
    static Win32Files files;
    static Win32Ui ui;
    static WinInetRangeSource ranges;
    Platform& p = platform();
    p.transport = &transport;
    p.settings = &settings;
    p.protection = &protection;
    p.clock = &clock;
    p.files = &files;
    p.ui = &ui;
    p.ranges = &ranges;
    const std::string supportFolder = win32::startDiagnostics(files, commandLine);

    // The folder browser's new dialog style needs OLE.
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    windows().instance = instance;
    if (!supportFolder.empty()) tellOfEarlierCrash(supportFolder);
    // The store is known before the window: the catalogue (which needs no
    // login) is on its way, its TLS handshake under way, while the window is
    // made. A store that cannot be set up has said so and ends the program.
    if (!prepareStore()) {
        win32::stopDiagnostics();
        return 0;
    }
    startCatalogue();
    // A window that could not be made is tried once more: under load Wine
    // has been seen to end a start here without a word.
    HWND window = nullptr;
    for (int attempt = 0; attempt < 2 && !window; ++attempt) {
        if (attempt > 0) Sleep(250);
        window = createMainWindow();
        if (!window)
            logEvent(LogEvent::Failure, {{"where", "start"}, {"what", "the main window could not be created"},
                                         {"code", static_cast<unsigned long>(GetLastError())}});
    }
    // Without its window the program has nothing to show and nothing that
    // could ever end the message loop.
    if (!window) {
        win32::stopDiagnostics();
        return 0;
    }
    windows().mainWindow = reinterpret_cast<Window>(window);
    // With a login to check and nothing to ask first, the window is there at
    // once and the store start-up fills it; a first start asks for the login
    // before the window comes.
    if (!win32::quitRequested()) {
        if (windowComesFirst()) ShowWindow(window, show);
        runStoreStartup();
    }
    if (!IsWindowVisible(window)) ShowWindow(window, show);

    MSG message;
    // A failed retrieval (-1) ends the loop like the quit message: there is
    // nothing sensible left to dispatch.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (windows().mainWindow && IsDialogMessageA(reinterpret_cast<HWND>(windows().mainWindow), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // A download is not waited for. A worker that has not finished (also a
    // cancelled one, whose running flag is already clear) or a reader that a
    // stalled mirror still holds uses the shared job record and the ports,
    // which the static destructors would free under it: the process ends
    // here at once unless every download thread has finished.
    // The same holds for a store exchange that was given up on.
    win32::stopDiagnostics();
    if (!downloadThreadsFinished() || !exchangeThreadsFinished()) ExitProcess(0);
    return 0;
}
