// Crash reports in the support folder, and the one notice of them at the
// next start. The report itself is written by the Win32 crash handler
// (win32/crash_reports.h); this side names the files and tells the customer.
#pragma once

#include <string>

namespace orvane {

// The newest report is OrvanePurchase-crash.dmp; the two before it are kept
// as OrvanePurchase-crash.1.dmp (the newer) and .2.dmp.
inline constexpr int kCrashReportsKept = 3;
std::string crashReportPath(const std::string& folder, int index);

// Written beside the reports when the program ends on a crash, holding the
// path of what was saved (the report, or the log when no report could be
// written); the next start tells the customer and removes it.
std::string crashNoticePath(const std::string& folder);

// The notice's text, naming the saved file.
std::string crashNoticeText(const std::string& savedPath);

// When the last run ended on a crash, tells the customer so once, through a
// message box without an owner: the notice is removed before it is shown, so
// that it never comes again (and not at all when it cannot be removed).
// Returns whether it was shown.
bool tellOfEarlierCrash(const std::string& folder);

}  // namespace orvane
