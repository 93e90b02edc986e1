/*
 * Names the crash report and notice files in the support folder and, at the next start, tells the
 * customer once that the last run crashed. The notice file carries the saved file's path from the
 * crash handler to that start.
 */
#include "platform/crash_notice.h"

#include "base/display_text.h"
#include "orvane_version.h"
#include "platform/diag_log.h"
#include "platform/message_box_styles.h"
#include "platform/platform.h"

namespace orvane {

// Index 0 is the newest report; index 2 gives OrvanePurchase-crash.2.dmp.
std::string crashReportPath(const std::string& folder, int index) {
    return folder + (index == 0 ? std::string("\\OrvanePurchase-crash.dmp")
                                : "\\OrvanePurchase-crash." + std::to_string(index) + ".dmp");
}

std::string crashNoticePath(const std::string& folder) { return folder + "\\crash-notice.txt"; }

std::string crashNoticeText(const std::string& savedPath) {
    return std::string(ORVANE_PRODUCT_NAME) +
           " closed unexpectedly the last time it ran.\n\nA report of what went wrong was saved as:\n" + savedPath +
           "\n\nIf you contact " ORVANE_PUBLISHER
           " support about this, please send them that file and the log files (OrvanePurchase.log and the older "
           "ones) from the same folder.";
}

bool tellOfEarlierCrash(const std::string& folder) {
    Files* files = platform().files;
    Ui* ui = platform().ui;
    const std::string notice = crashNoticePath(folder);
    // With no file or UI service, or no notice, there is nothing to tell.
    if (!files || !ui || !files->exists(notice)) return false;
    std::string saved;
    files->readText(notice, saved);
    // The notice is removed before the box is shown, so it can never show twice; a notice that
    // cannot be removed is not shown at all, since it would come back at every start.
    if (!files->remove(notice)) {
        logEvent(LogEvent::Failure, {{"where", "crash-notice"}, {"what", "the crash notice could not be removed"}});
        return false;
    }
    // Written by the crash handler as one line; shown within a line's bounds
    // whatever the file holds by now.
    const std::size_t end = saved.find_first_of("\r\n");
    saved = displayText(saved.substr(0, end), {300, 1});
    // An empty first line still names the folder where the reports lie.
    if (saved.empty()) saved = folder;
    ui->messageBox(0, crashNoticeText(saved).c_str(), "Program Closed Unexpectedly", kMbIconExclamation, nullptr);
    return true;
}

}  // namespace orvane
