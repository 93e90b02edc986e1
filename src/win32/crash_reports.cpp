#include "win32/crash_reports.h"

#include <windows.h>
#include <dbghelp.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/crash_notice.h"
#include "platform/diag_log.h"
#include "platform/platform.h"

namespace orvane::win32 {

namespace {

// Everything a report needs is made at installation, so that the crashing
// process has little left to build.
struct Paths {
    std::vector<std::string> folders;  // the support folder and those above it, outermost first
    std::string reports[kCrashReportsKept];
    std::string notice;
    std::string log;
};
Paths g_paths;

// The one crash being reported (a second crashing thread waits for the
// process to end).
LONG volatile g_reporting = 0;
struct Crash {
    DWORD thread = 0;
    EXCEPTION_POINTERS* pointers = nullptr;
    DWORD code = 0;
    const void* address = nullptr;
    char what[240] = {};
};
Crash g_crash;

// Exit code of a C++ terminate or an abort, as abort() gives.
constexpr DWORD kAbortExitCode = 3;
// The code of the exception record made for a terminate or an abort, which
// has none of its own ("C++ terminate").
constexpr DWORD kTerminateCode = 0xE0000003;
// GCC's code for a C++ exception.
constexpr DWORD kGccThrowCode = 0x20474343;

const char* describe(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_IN_PAGE_ERROR:
        return "in-page error";
    case kGccThrowCode:
        return "C++ exception not handled";
    default:
        return "unhandled exception";
    }
}

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

// dbghelp is loaded only now, from the system folder: the program imports
// nothing beyond what every start needs, and no dbghelp.dll beside the
// program or in the working folder is ever taken.
MiniDumpWriteDumpFunction loadMiniDumpWriter() {
    char system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 16) return nullptr;
    const std::string path = std::string(system) + "\\dbghelp.dll";
    HMODULE dbghelp = LoadLibraryA(path.c_str());
    if (!dbghelp) return nullptr;
    return reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
}

// The minidump: the threads' stacks (on Windows filtered to the pointers a
// call stack needs), the modules and the exception. The older reports move
// up one name first and the oldest goes.
bool writeDump() {
    for (const std::string& folder : g_paths.folders) CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA(g_paths.reports[kCrashReportsKept - 1].c_str());
    for (int i = kCrashReportsKept - 2; i >= 0; --i)
        MoveFileExA(g_paths.reports[i].c_str(), g_paths.reports[i + 1].c_str(), MOVEFILE_REPLACE_EXISTING);
    const MiniDumpWriteDumpFunction write = loadMiniDumpWriter();
    if (!write) return false;
    HANDLE file = CreateFileA(g_paths.reports[0].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception = {g_crash.thread, g_crash.pointers, FALSE};
    const BOOL written = write(GetCurrentProcess(), GetCurrentProcessId(), file,
                               static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpFilterMemory),
                               g_crash.pointers ? &exception : nullptr, nullptr, nullptr);
    CloseHandle(file);
    if (!written) DeleteFileA(g_paths.reports[0].c_str());
    return written != FALSE;
}

void writeNotice(const std::string& saved) {
    HANDLE file = CreateFileA(g_paths.notice.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = saved + "\r\n";
    DWORD wrote = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

std::string hex(std::uintptr_t value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return buffer;
}

void report() {
    const bool dumped = writeDump();
    const std::string saved = dumped ? g_paths.reports[0] : g_paths.log;
    if (DiagLog* log = platform().log) {
        log->writeNow(LogEvent::Crash, {{"what", g_crash.what},
                                        {"code", hex(g_crash.code, 8)},
                                        {"address", hex(reinterpret_cast<std::uintptr_t>(g_crash.address), 1)},
                                        {"thread", static_cast<unsigned long>(g_crash.thread)},
                                        {"report", dumped ? g_paths.reports[0] : std::string("none")}});
    }
    writeNotice(saved);
}

DWORD WINAPI reportThread(void*) {
    try {
        report();
    } catch (...) {
    }
    return 0;
}

// Reports the crash from a thread of its own (the crashing thread's stack may
// be what failed), then ends the process.
[[noreturn]] void reportAndEnd(DWORD exitCode) {
    HANDLE thread = CreateThread(nullptr, 1u << 20, reportThread, nullptr, 0, nullptr);
    if (thread) {
        WaitForSingleObject(thread, 60000);
        CloseHandle(thread);
    } else {
        reportThread(nullptr);
    }
    TerminateProcess(GetCurrentProcess(), exitCode);
    for (;;) Sleep(INFINITE);
}

// Only the first crash is reported; any other thread that crashes meanwhile
// waits for the end.
void claimReport() {
    if (InterlockedCompareExchange(&g_reporting, 1, 0) != 0) {
        for (;;) Sleep(INFINITE);
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
    claimReport();
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    g_crash.thread = GetCurrentThreadId();
    g_crash.pointers = pointers;
    g_crash.code = record ? record->ExceptionCode : 0;
    g_crash.address = record ? record->ExceptionAddress : nullptr;
    std::snprintf(g_crash.what, sizeof g_crash.what, "%s", describe(g_crash.code));
    reportAndEnd(g_crash.code);
}

// A crash without an exception record of its own (terminate, abort): one is
// made from the calling thread's state, so that the dump shows where it was.
[[noreturn]] void reportHere(const char* what) {
    static CONTEXT context;
    static EXCEPTION_RECORD record;
    static EXCEPTION_POINTERS pointers;
    RtlCaptureContext(&context);
    record = {};
    record.ExceptionCode = kTerminateCode;
#if defined(_M_X64) || defined(__x86_64__)
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
#elif defined(_M_IX86) || defined(__i386__)
    record.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
#endif
    pointers = {&record, &context};
    g_crash.thread = GetCurrentThreadId();
    g_crash.pointers = &pointers;
    g_crash.code = kTerminateCode;
    g_crash.address = record.ExceptionAddress;
    std::snprintf(g_crash.what, sizeof g_crash.what, "%s", what);
    reportAndEnd(kAbortExitCode);
}

[[noreturn]] void onTerminate() {
    claimReport();
    static char what[200];
    std::snprintf(what, sizeof what, "C++ exception not handled (terminate)");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::snprintf(what, sizeof what, "C++ exception not handled (terminate): %s", e.what());
        } catch (...) {
        }
    }
    reportHere(what);
}

void onAbort(int) {
    claimReport();
    reportHere("abort");
}

}  // namespace

void installCrashReports(const std::string& folder) {
    g_paths.folders = foldersDownTo(folder);
    for (int i = 0; i < kCrashReportsKept; ++i) g_paths.reports[i] = crashReportPath(folder, i);
    g_paths.notice = crashNoticePath(folder);
    g_paths.log = logFilePath(folder, 0);
    SetUnhandledExceptionFilter(onUnhandledException);
    std::set_terminate(onTerminate);
    std::signal(SIGABRT, onAbort);
}

}  // namespace orvane::win32
