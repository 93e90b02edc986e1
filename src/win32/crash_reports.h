// Crash reports: from installCrashReports on, an exception that nothing
// handles, on any thread (a structured exception such as an access
// violation, a C++ exception that reaches std::terminate, an abort), writes a
// minidump into the support folder, a line to the diagnostic log and the
// notice that the next start shows (platform/crash_notice.h), then ends the
// process with the exception's code (3 for terminate and abort).
#pragma once

#include <string>

namespace orvane::win32 {

void installCrashReports(const std::string& folder);

}  // namespace orvane::win32
