/*
 * Tests the crash notice against the fake files and UI: how report paths are named, showing the
 * notice once and then deleting its file, and what happens when the file cannot be deleted. A
 * notice that cannot be deleted is not shown and is logged as a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "platform/crash_notice.h"
#include "platform/message_box_styles.h"

namespace orvane::test {
namespace {

TEST_F(LoggedTest, TheCrashNoticeIsShownOnceAndNamesTheReport) {
    // Number 0 gives the plain report name, and any other number is put before the extension, as
    // in ".2.dmp".
    const std::string report = crashReportPath(kLogFolder, 0);
    EXPECT_EQ(report, std::string(kLogFolder) + "\\OrvanePurchase-crash.dmp");
    EXPECT_EQ(crashReportPath(kLogFolder, 2), std::string(kLogFolder) + "\\OrvanePurchase-crash.2.dmp");

    EXPECT_FALSE(tellOfEarlierCrash(kLogFolder));  // no crash last time
    EXPECT_TRUE(ui.boxes.empty());

    // The notice file holds the report path followed by CRLF; the box shows the path on a line of
    // its own.
    files.files[crashNoticePath(kLogFolder)] = report + "\r\n";
    EXPECT_TRUE(tellOfEarlierCrash(kLogFolder));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].owner, 0u);
    EXPECT_EQ(ui.boxes[0].caption, "Program Closed Unexpectedly");
    EXPECT_EQ(ui.boxes[0].style, kMbIconExclamation);
    EXPECT_EQ(ui.boxes[0].text, crashNoticeText(report));
    EXPECT_NE(ui.boxes[0].text.find("closed unexpectedly the last time it ran"), std::string::npos);
    EXPECT_NE(ui.boxes[0].text.find("\n" + report + "\n"), std::string::npos);
    // Deleting the notice file is what keeps the next start quiet.
    EXPECT_FALSE(files.exists(crashNoticePath(kLogFolder)));

    EXPECT_FALSE(tellOfEarlierCrash(kLogFolder));  // the start after
    EXPECT_EQ(ui.boxes.size(), 1u);

    // A notice that cannot be removed would come at every start: it is not shown.
    files.files[crashNoticePath(kLogFolder)] = report;
    // A locked notice file cannot be deleted, so the box stays at the one shown earlier and a
    // failure line is logged.
    files.locked.insert(crashNoticePath(kLogFolder));
    EXPECT_FALSE(tellOfEarlierCrash(kLogFolder));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "failure where=crash-notice what=\"the crash notice could not be removed\""});
}

}  // namespace
}  // namespace orvane::test
