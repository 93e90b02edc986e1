// What the program leaves for support: the diagnostic log and the crash
// reports, both in the support folder.
#pragma once

#include <string>

namespace orvane {
class Files;
}

namespace orvane::win32 {

// %LOCALAPPDATA%\OrvanePurchase\Logs: the customer's local application-data
// folder, the program's own folder in it, and the log's folder in that.
std::string supportFolder();

// Starts the diagnostic log in the support folder (unless the command line
// turns it off, see logTurnedOff), writes its start line, and installs the
// crash reports. files must live as long as the program. Returns the folder
// (empty when Windows names no local application-data folder: then neither
// is there).
std::string startDiagnostics(Files& files, const char* commandLine);

// Writes what the log still holds to its file (waiting at most a few
// seconds) and ends its writer; what is logged afterwards is dropped.
void stopDiagnostics();

}  // namespace orvane::win32
