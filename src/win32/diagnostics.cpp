#include "win32/diagnostics.h"

#include <windows.h>
#include <shlobj.h>

#include "orvane_config.h"
#include "orvane_version.h"
#include "platform/diag_log.h"
#include "platform/platform.h"
#include "win32/crash_reports.h"

namespace orvane::win32 {

namespace {

// The program's log, made once and never destroyed: a worker that is still
// running when the program ends may log until the very end.
DiagLog* g_log = nullptr;

unsigned long windowsThreadId() { return GetCurrentThreadId(); }

// "10.0.19045", as Windows itself reports it (GetVersionEx answers what the
// manifest declares), and the Wine version when it runs under Wine.
std::string windowsVersion() {
    std::string text = "unknown";
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return text;
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto getVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion && getVersion(&info) == 0)
        text = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
               std::to_string(info.dwBuildNumber);
    using WineVersionFunction = const char*(CDECL*)();
    const auto wine =
        reinterpret_cast<WineVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine && wine()) text += std::string(" (Wine ") + wine() + ")";
    return text;
}

// The screen's resolution as the program (per-monitor aware) starts on it.
// GetDpiForSystem (Windows 10) answers at once; asking a screen device
// context, as before Windows 10, starts the display driver (about 25 ms under
// Wine), which the start-up would otherwise pay later, with its first window.
int screenDpi() {
    using GetDpiForSystemFunction = UINT(WINAPI*)();
    const auto forSystem = reinterpret_cast<GetDpiForSystemFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForSystem")));
    if (forSystem) return static_cast<int>(forSystem());
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

std::string supportFolder() {
    char local[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) || !local[0]) return {};
    return std::string(local) + "\\OrvanePurchase\\Logs";
}

std::string startDiagnostics(Files& files, const char* commandLine) {
    const std::string folder = supportFolder();
    if (folder.empty()) return folder;
    installCrashReports(folder);
    if (logTurnedOff(commandLine ? commandLine : "")) return folder;
    DiagLog::Options options;
    options.folder = folder;
    options.threadId = windowsThreadId;
    g_log = new DiagLog(files, options);
    platform().log = g_log;
    g_log->write(LogEvent::Start, {{"version", ORVANE_VERSION_TEXT},
                                   {"windows", windowsVersion()},
                                   {"dpi", screenDpi()},
                                   {"store", std::string(config::storeHost) + ":" +
                                                 std::to_string(config::storeHttpsPort)}});
    return folder;
}

void stopDiagnostics() {
    // A disk that no longer answers does not hold the program's end: the
    // writer is waited for only once it has caught up.
    if (g_log && g_log->flush(3000)) g_log->close();
}

}  // namespace orvane::win32
