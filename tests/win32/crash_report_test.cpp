// Crash reports as the program makes them: this program starts itself again
// with "crash KIND", which sets up the diagnostics exactly as
// OrvanePurchase.exe does (win32/diagnostics.h: the log in the support
// folder, the crash handler) and then crashes; the parent checks what the
// crash left in the support folder. The end-to-end tests run "crash access"
// the same way before they start the program.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/crash_notice.h"
#include "platform/diag_log.h"
#include "platform/platform.h"
#include "win32/diagnostics.h"
#include "win32/win32_files.h"
#include "wtest.h"

using namespace orvane;

namespace {

// A value that stands for what a crashing program holds on its stack (a
// typed text), for the check of what a report may contain.
constexpr char kStackMarker[] = "STACK-MARKER-4111111111111111";

[[noreturn]] void crashOnWorkerThread() {
    std::thread([] { throw std::runtime_error("thrown on a worker thread"); }).join();
    std::exit(99);
}

int crash(const std::string& kind) {
    static Win32Files files;
    platform().files = &files;
    win32::startDiagnostics(files, "");
    volatile char onStack[sizeof kStackMarker];
    for (std::size_t i = 0; i < sizeof kStackMarker; ++i) onStack[i] = kStackMarker[i];
    if (kind == "access") {
        volatile int* nowhere = nullptr;
        *nowhere = onStack[0];
    } else if (kind == "thread") {
        crashOnWorkerThread();
    } else if (kind == "throw") {
        throw std::runtime_error("thrown on the main thread");
    } else if (kind == "abort") {
        std::abort();
    }
    return 98;  // an unknown kind
}

std::string selfPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Runs this program with "crash KIND"; its exit code (or -1 when it did not end within a minute).
long runCrash(const char* kind) {
    std::string command = "\"" + selfPath() + "\" crash " + kind;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -2;
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return waited == WAIT_OBJECT_0 ? static_cast<long>(code) : -1;
}

std::string readFile(const std::string& path) {
    std::string text;
    Win32Files files;
    if (!files.readText(path, text)) return "<none>";
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string& folder() {
    static const std::string f = win32::supportFolder();
    return f;
}

void emptyFolder() {
    Win32Files files;
    for (int i = 0; i <= kLogKeptFiles; ++i) files.remove(logFilePath(folder(), i));
    for (int i = 0; i < kCrashReportsKept; ++i) files.remove(crashReportPath(folder(), i));
    files.remove(crashNoticePath(folder()));
}

// What every crash leaves: the minidump, the log's start and crash lines, and
// the notice naming the dump.
void checkReport(const std::string& crashLine) {
    const std::string dump = readFile(crashReportPath(folder(), 0));
    CHECK(dump.size() > 32);
    CHECK_EQ(dump.substr(0, 4), std::string("MDMP"));
    const std::string log = readFile(logFilePath(folder(), 0));
    CHECK(contains(log, "] start version="));
    CHECK(contains(log, "] crash " + crashLine));
    std::string escaped;  // the log writes a backslash of a quoted text as two
    for (char c : crashReportPath(folder(), 0)) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    CHECK(contains(log, "report=\"" + escaped + "\""));
    CHECK(log.size() > 2 && log.substr(log.size() - 2) == "\r\n");
    CHECK_EQ(readFile(crashNoticePath(folder())), crashReportPath(folder(), 0) + "\r\n");
    const std::size_t line = log.rfind("\n", log.size() - 3);
    std::printf("    %s", log.substr(line == std::string::npos ? 0 : line + 1).c_str());
}

}  // namespace

WTEST(an_access_violation_leaves_a_minidump_a_log_line_and_the_notice) {
    emptyFolder();
    CHECK_EQ(runCrash("access"), static_cast<long>(EXCEPTION_ACCESS_VIOLATION));
    checkReport("what=\"access violation\" code=0xC0000005 address=0x");
}

WTEST(an_exception_that_ends_a_worker_thread_leaves_a_report) {
    emptyFolder();
    CHECK_EQ(runCrash("thread"), 3L);
    checkReport("what=\"C++ exception not handled (terminate): thrown on a worker thread\" code=0xE0000003");
}

WTEST(an_exception_on_the_main_thread_and_an_abort_leave_reports) {
    for (const char* kind : {"throw", "abort"}) {
        emptyFolder();
        const long code = runCrash(kind);
        CHECK(code != 0 && code != 98 && code != -1);
        checkReport("what=");
    }
}

WTEST(earlier_reports_move_up_and_the_oldest_goes) {
    emptyFolder();
    Win32Files files;
    for (int i = 0; i < kCrashReportsKept; ++i) files.writeText(crashReportPath(folder(), i), "old" + std::to_string(i));
    CHECK_EQ(runCrash("access"), static_cast<long>(EXCEPTION_ACCESS_VIOLATION));
    CHECK_EQ(readFile(crashReportPath(folder(), 0)).substr(0, 4), std::string("MDMP"));
    CHECK_EQ(readFile(crashReportPath(folder(), 1)), std::string("old0"));
    CHECK_EQ(readFile(crashReportPath(folder(), 2)), std::string("old1"));
    CHECK_EQ(readFile(crashReportPath(folder(), 3)), std::string("<none>"));
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "crash") == 0) return crash(argv[2]);
    return wtest::runAll("crash_report");
}
