/*
 * Tests the main window's download flow end to end against the fixture's fake store transport,
 * mirror, file system, clock and UI. Each test presses Download File, then moves the flow on with
 * poll-timer ticks, usually after waiting for the worker thread to end. After a completed
 * transfer, the first tick writes the ".cfg" record and the next opens the file and gives the
 * controls back. A failure on mirror 1 starts a retry on mirror 2 with the same file id, and a
 * failure on both ends with kFailedError. Tests share the fixture's global state (session,
 * catalog, downloads, job, mirror, files, ui), so looped cases reset the parts they use before
 * each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/agent_state.h"
#include "login_dialog_ids.h"
#include "main_window_ids.h"
#include "download/engine.h"
#include "download/flow.h"
#include "download/job.h"
#include "download/part_file.h"
#include "download/download_state.h"
#include "download_flow_fixture.h"
#include "fake_range_source.h"
#include "app/main_view.h"
#include "fakes.h"
#include "net/store_request.h"
#include "base/text.h"
#include "orvane_config.h"

namespace orvane::test {
namespace {

TEST_F(DownloadFlowTest, RequestFileIdPostsTheExactBody) {
    std::string reply;
    transport.reply("/orvanegetfile.asp", "ok|p|f|1|" + std::string(150, 'i'));
    // The return value is the length of the whole reply, 9 + 150 = 159 characters, while the reply
    // string keeps only its first 99 characters.
    EXPECT_EQ(requestFileId("tolstd-ember:1", mainWindowDownloadHost(), reply), 159);
    ASSERT_EQ(transport.count("/orvanegetfile.asp"), 1);
    const FakeTransport::Request r = transport.to("/orvanegetfile.asp")[0];
    EXPECT_TRUE(r.secure);
    EXPECT_EQ(r.url, storeUrl("/orvanegetfile.asp"));
    // The body is compared whole, so the order of the fields and the unencoded '@' in the login
    // are part of what is checked.
    EXPECT_EQ(r.body,
              "vid=tolstd&vpwd=m2qd8v61&login=ada@example.test&password=lovelace1&pid=tolstd-ember:1"
              "&version=2.11&tamo=2");
    EXPECT_EQ(reply, ("ok|p|f|1|" + std::string(150, 'i')).substr(0, 99));
}

TEST_F(DownloadFlowTest, RequestFileIdRefusals) {
    std::string reply;
    reply = "stale";
    // A product id like "abc" is refused with -1, and the stale reply is cleared even though
    // nothing is sent.
    EXPECT_EQ(requestFileId("abc", mainWindowDownloadHost(), reply), -1);
    EXPECT_EQ(reply, "");

    // With the store not ready the call also gives -1. storeReady is restored so that the next
    // calls get as far as the login check.
    store().storeReady = false;
    EXPECT_EQ(requestFileId("tolstd-ember", mainWindowDownloadHost(), reply), -1);
    store().storeReady = true;

    // No usable login: the login dialog is offered, and its cancel ends it.
    windows().dialogParent = 777;
    // A five-character password counts as no usable login: the call returns -2 after showing the
    // login dialog, owned by windows().dialogParent rather than the main window.
    session().password = "short";
    reply = "stale";
    EXPECT_EQ(requestFileId("tolstd-ember", mainWindowDownloadHost(), reply), -2);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].templateId, IDD_LOGIN);
    EXPECT_EQ(ui.dialogs[0].owner, 777u);
    EXPECT_EQ(reply, "");
    // None of the three refused calls above reached the store.
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 0);

    // A login made in the dialog is used at once.
    ui.dialogScripts[IDD_LOGIN] = [](Window, DialogLogic&) {
        session().password = "lovelace1";
        return 1;
    };
    EXPECT_GT(requestFileId("tolstd-ember", mainWindowDownloadHost(), reply), 0);
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 1);
    // The flag that marks the login dialog as open is cleared again once the dialog closes.
    EXPECT_EQ(session().loginDialogOpen, 0);
}

TEST_F(DownloadFlowTest, CompletedDownloadGetsItsRecordAndOpensOnTheNextTick) {
    download();
    // Started: controls and timer.
    EXPECT_TRUE(timerRunning());
    // The poll timer runs every 500 ms and the progress bar's range tops out at 100.
    EXPECT_EQ(ui.timers[IDT_DOWNLOAD_POLL], 500u);
    EXPECT_EQ(ui.text(kMain, IDC_FILE_STATUS), "File: ember.zip\r\nFile Size: " + shellByteSize(1000));
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS));
    EXPECT_TRUE(ui.enabled(kMain, IDC_PROGRESS_BAR));
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressHigh, 100);
    EXPECT_TRUE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE));
    EXPECT_FALSE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    EXPECT_FALSE(ui.enabled(kMain, IDC_FILE_BOX));
    // Both levels of the target folder, kFolder without its trailing separator, are created before
    // the transfer.
    EXPECT_TRUE(files.folders.count("C:\\Users\\demo\\Downloads\\OrvanePurchase"));
    EXPECT_TRUE(files.folders.count("C:\\Users\\demo\\Downloads\\OrvanePurchase\\tolstd"));

    // The first tick after the worker ends shows completion and writes the record, but opening the
    // file waits for the next tick, so the timer keeps running.
    tickAfterWorker();  // records it
    EXPECT_EQ(mirror.urls, std::vector<std::string>{kMirror1 + "F123"});
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Completed");
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressPos, 100);
    ASSERT_TRUE(files.exists(kTarget + ".cfg"));
    // The record's version is the catalog's available version, "2.1".
    EXPECT_NE(files.files[kTarget + ".cfg"].find("version=2.1\r\n"), std::string::npos);
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(timerRunning());

    tickAfterWorker();  // finishes it
    EXPECT_FALSE(timerRunning());
    // The file is opened with the main window as owner, at the full target path.
    EXPECT_EQ(ui.opened, (std::vector<std::pair<Window, std::string>>{{kMain, kTarget}}));
    EXPECT_EQ(files.files[kTarget], mirror.file);
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressPos, 0);
    EXPECT_FALSE(ui.enabled(kMain, IDC_PROGRESS_BAR));
    // Download File stays disabled after a success, while Open File and Open Folder become usable.
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
    EXPECT_TRUE(ui.enabled(kMain, IDC_OPEN_FOLDER));
    EXPECT_TRUE(ui.enabled(kMain, IDC_OPEN_FILE));
    EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    EXPECT_TRUE(ui.enabled(kMain, IDC_FILE_BOX));
    // The date in the status comes from the fixture's fake clock.
    EXPECT_NE(ui.text(kMain, IDC_FILE_STATUS).find("Downloaded on: Tue Mar 05 14:07:09 2024"), std::string::npos);
    EXPECT_EQ(downloads().downloadMode, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DownloadFlowTest, ExistingFileIsReplacedOnlyAfterYes) {
    const std::string oldRecord = "orvaneproduct=Ember\r\nversion=2.0\r\n";
    files.files[kTarget] = "old";
    files.files[kTarget + ".cfg"] = oldRecord;

    // Declining the question leaves both files as they were and never asks the store, so the
    // question comes before the file id request.
    ui.boxAnswers = {7};  // No
    download();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "The selected file already exists. Do you wish to delete the existing file and re-download?");
    EXPECT_EQ(ui.boxes[0].caption, "File Already Exists");
    // Style 4 is the Yes/No box that the answers 6 and 7 reply to.
    EXPECT_EQ(ui.boxes[0].style, 4u);
    EXPECT_EQ(ui.boxes[0].owner, kMain);
    EXPECT_EQ(files.files[kTarget], "old");
    EXPECT_EQ(files.files[kTarget + ".cfg"], oldRecord);
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 0);
    EXPECT_FALSE(timerRunning());

    ui.boxAnswers = {6};  // Yes
    // The mirror sends 400 bytes and then holds until released; waitUntilOnDisk makes sure those
    // bytes are in the part file before the checks below.
    mirror.stallAfter = 400;
    mirror.pieces = {400};
    download();
    mirror.waitUntilStalled();
    waitUntilOnDisk(400);
    // While the new file comes in beside it, the old one and its record are
    // as they were.
    EXPECT_EQ(files.files[kTarget], "old");
    EXPECT_EQ(files.files[kTarget + ".cfg"], oldRecord);
    EXPECT_EQ(files.files[partFilePath(kTarget)], mirror.file.substr(0, 400));
    mirror.release();
    // Two ticks: one records the download, one finishes it. Only then do the new bytes and record
    // replace the old ones, and the part file is gone.
    tickAfterWorker();
    tickAfterWorker();
    EXPECT_EQ(files.files[kTarget], mirror.file);
    EXPECT_NE(files.files[kTarget + ".cfg"].find("version=2.1\r\n"), std::string::npos);
    EXPECT_FALSE(files.exists(partFilePath(kTarget)));
}

TEST_F(DownloadFlowTest, AReplacementThatDoesNotCompleteLosesNothing) {
    const std::string oldRecord =
        "orvaneproduct=Ember\r\norvaneproductid=tolstd-ember\r\nfilename=ember.zip\r\n"
        "date=Mon Jan 01 10:00:00 2024\r\nversion=2.0\r\n";
    const std::string oldStatus =
        "File: ember.zip\r\nDownloaded on: Mon Jan 01 10:00:00 2024\r\nVersion Downloaded: 2.0\r\n"
        "Available Version: 2.1";
    // Each case names what interrupts a replacement, which message box (if any) follows the
    // replace question, the final progress label, and whether the 300 bytes that arrived survive
    // as a resumable part file with its note.
    struct Case {
        const char* name;
        std::function<void()> midway;  // null: the mirrors fail on their own
        const std::string* message;                     // the box shown after the question, if any
        const char* label;                              // the progress label at the end, if fixed
        bool partKept;                                  // what arrived is kept, to be continued
    } cases[] = {
        {"cancelled", [] { cancelDownload(); }, nullptr, "Download Canceled", false},
        {"both mirrors fail", nullptr, &kFailedError, nullptr, true},
        // The old file is in use (an installer runs) when the new one is
        // complete: it cannot be replaced.
        {"old file in use at the end", [this] { files.locked.insert(kTarget); }, &kStartError, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh mirror and file system, so locks, part files and records
        // from an earlier case cannot leak in.
        mirror = FakeRangeSource();
        mirror.file = std::string(1000, 'z');
        // The cases that act midway stall the mirror after 300 bytes so the action runs while the
        // worker is held. The failing case instead cuts the connection at 300 bytes on each
        // mirror.
        if (c.midway) {
            mirror.pieces = {300};
            mirror.stallAfter = 300;
        } else {
            mirror.cutAfter = 300;
        }
        files.files.clear();
        files.locked.clear();
        files.files[kTarget] = "the old, complete file";
        files.files[kTarget + ".cfg"] = oldRecord;
        ui.boxes.clear();
        ui.boxAnswers = {6};  // replace it
        download();
        if (c.midway) {
            mirror.waitUntilStalled();
            c.midway();
            mirror.release();
        }
        // tickUntilEnd gives up to ten ticks, enough for a failure, the retry on mirror 2 and the
        // end.
        tickUntilEnd();
        EXPECT_EQ(files.files[kTarget], "the old, complete file");
        EXPECT_EQ(files.files[kTarget + ".cfg"], oldRecord);
        EXPECT_EQ(files.exists(partFilePath(kTarget)), c.partKept);
        EXPECT_EQ(files.exists(partNotePath(partFilePath(kTarget))), c.partKept);
        // The first box is always the replace question; a second one appears only for the cases
        // that carry a message.
        ASSERT_EQ(ui.boxes.size(), c.message ? 2u : 1u);
        if (c.message) EXPECT_EQ(ui.boxes[1].text, *c.message);
        if (c.label) EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), c.label);
        EXPECT_NE(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Completed");
        EXPECT_TRUE(ui.opened.empty());
        EXPECT_EQ(ui.text(kMain, IDC_FILE_STATUS),
                  oldStatus + (c.partKept ? "\r\nStatus: Incomplete (300 bytes of 1000 bytes), can be resumed" : ""));
        EXPECT_TRUE(ui.enabled(kMain, IDC_OPEN_FILE));  // the earlier, whole file
        EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
        EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
        EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    }
}

TEST_F(DownloadFlowTest, APartialFileNeverLooksDownloaded) {
    // Midway the file is only under its part name: a program closed now
    // leaves nothing that looks downloaded.
    mirror.pieces = {300};
    mirror.stallAfter = 300;
    download();
    mirror.waitUntilStalled();
    waitUntilOnDisk(300);
    EXPECT_FALSE(files.exists(kTarget));
    EXPECT_FALSE(files.exists(kTarget + ".cfg"));
    EXPECT_EQ(files.files[partFilePath(kTarget)], mirror.file.substr(0, 300));
    cancelDownload();
    mirror.release();
    tickUntilEnd();

    // What a closed program leaves: the part file alone. The product is not
    // downloaded.
    files.files[partFilePath(kTarget)] = std::string(300, 'z');
    refreshFileStatus();
    // A part file alone reads as Not Downloaded, and Open File stays disabled.
    EXPECT_EQ(ui.text(kMain, IDC_FILE_STATUS), "File: ember.zip\r\nFile Size: " + shellByteSize(1000) +
                                                   "\r\nAvailable Version: 2.1\r\nStatus: Not Downloaded");
    EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE));

    // Its next download starts from nothing (no question: nothing is there),
    // and the leftover goes.
    mirror = FakeRangeSource();
    mirror.file = std::string(1000, 'y');
    download();
    // No replace question: only the part file exists, not the target.
    EXPECT_TRUE(ui.boxes.empty());
    tickUntilEnd();
    // The new transfer asks from offset 0 rather than resuming from the leftover's 300 bytes, and
    // the leftover is gone afterwards.
    EXPECT_EQ(mirror.offsets, std::vector<std::uint64_t>{0});
    EXPECT_EQ(files.files[kTarget], mirror.file);
    EXPECT_FALSE(files.exists(partFilePath(kTarget)));
}

TEST_F(DownloadFlowTest, FailureOnMirror1RetriesOnMirror2WithoutAskingAgain) {
    // Mirror 1 answers with an error page, which must not be saved or
    // reported complete.
    mirror.beforeOpen = [](FakeRangeSource& m, const std::string& url) {
        bool first = startsWith(url, kMirror1);
        m.status = first ? 404 : 206;
        m.body = first ? std::optional<std::string>("<html>Not Found</html>") : std::nullopt;
        m.sendRange = !first;
    };
    download();
    tickAfterWorker();  // the failure: the retry starts at once
    // downloadMode 1 marks the retry on mirror 2. It reuses the file id, since the store is asked
    // only once.
    EXPECT_EQ(downloads().downloadMode, 1);
    EXPECT_TRUE(timerRunning());
    tickAfterWorker();  // completed on mirror 2
    tickAfterWorker();  // opened
    EXPECT_EQ(mirror.urls, (std::vector<std::string>{kMirror1 + "F123", kMirror2 + "F123"}));
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 1);
    EXPECT_TRUE(ui.boxes.empty());  // neither question (the partial file existed) nor error
    EXPECT_EQ(files.files[kTarget], mirror.file);
    EXPECT_TRUE(files.exists(kTarget + ".cfg"));
    EXPECT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(downloads().downloadMode, 0);
}

TEST_F(DownloadFlowTest, FailureOnBothMirrorsLeavesNoFileRecordOrOpen) {
    // What arrived stays as the part file, to be continued by the next
    // start; it is not the product's file.
    struct Case {
        const char* name;
        // Each fault is applied to one mirror object and so hits both mirror attempts.
        std::function<void(FakeRangeSource&)> fault;
        const char* status;
    } cases[] = {
        {"connection cut", [](FakeRangeSource& m) { m.cutAfter = 400; },
         "Status: Incomplete (400 bytes of 1000 bytes), can be resumed"},
        {"mirrors down", [](FakeRangeSource& m) { m.openResult = 3; }, "Status: Not Downloaded"},
        {"error page", [](FakeRangeSource& m) {
             m.status = 500;
             m.body = "<html>oops</html>";
         }, "Status: Not Downloaded"},
        {"wrong Content-Range", [](FakeRangeSource& m) { m.range = "bytes 0-999/400"; }, "Status: Not Downloaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirror = FakeRangeSource();
        mirror.file = std::string(1000, 'z');
        c.fault(mirror);
        files.files.clear();
        ui.boxes.clear();
        ui.opened.clear();
        download();
        tickAfterWorker();
        tickAfterWorker();
        EXPECT_EQ(mirror.urls, (std::vector<std::string>{kMirror1 + "F123", kMirror2 + "F123"}));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, kFailedError);
        EXPECT_EQ(ui.boxes[0].caption, "<null>");
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        EXPECT_EQ(ui.boxes[0].owner, kMain);
        // downloadMode 2 is what both attempts failing leaves behind.
        EXPECT_EQ(downloads().downloadMode, 2);
        EXPECT_FALSE(timerRunning());
        EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
        EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
        EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
        EXPECT_FALSE(files.exists(kTarget));
        EXPECT_FALSE(files.exists(kTarget + ".cfg"));
        EXPECT_TRUE(ui.opened.empty());
        EXPECT_EQ(ui.text(kMain, IDC_FILE_STATUS),
                  "File: ember.zip\r\nFile Size: " + shellByteSize(1000) + "\r\nAvailable Version: 2.1\r\n" + c.status);
        EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE));
        // Whether a part file and note remain follows from the expected status: only an Incomplete
        // status keeps them.
        const bool kept = c.status != std::string("Status: Not Downloaded");
        EXPECT_EQ(files.exists(partFilePath(kTarget)), kept);
        EXPECT_EQ(files.exists(partNotePath(partFilePath(kTarget))), kept);
    }
}

TEST_F(DownloadFlowTest, CategoryBoxIsLockedWhileTheDownloadRuns) {
    // Completed.
    download();
    // The category box is disabled from the start of the download until each way it can end:
    // completion after the second tick, cancel, and failure on both mirrors.
    EXPECT_FALSE(ui.enabled(kMain, IDC_CATEGORY_BOX));
    tickAfterWorker();  // records it
    EXPECT_FALSE(ui.enabled(kMain, IDC_CATEGORY_BOX));
    tickAfterWorker();  // finishes it
    EXPECT_TRUE(ui.enabled(kMain, IDC_CATEGORY_BOX));

    // Cancelled.
    files.files.clear();
    // hold blocks the worker inside the transfer, and waitUntilHeld makes sure it got there, so
    // the cancel lands while a transfer is really running.
    mirror.hold();
    download();
    mirror.waitUntilHeld();
    EXPECT_FALSE(ui.enabled(kMain, IDC_CATEGORY_BOX));
    cancelDownload();
    mirror.release();
    tickAfterWorker();
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
    EXPECT_TRUE(ui.enabled(kMain, IDC_CATEGORY_BOX));

    // Failed on both mirrors.
    mirror.openResult = 3;
    download();
    tickAfterWorker();  // the retry on mirror 2
    EXPECT_FALSE(ui.enabled(kMain, IDC_CATEGORY_BOX));
    tickAfterWorker();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, kFailedError);
    EXPECT_TRUE(ui.enabled(kMain, IDC_CATEGORY_BOX));
}

// What a logout or a refilled list puts into the panel while a download runs.
void showAnotherProduct(bool owned) {
    // For a product for sale only the id and name are set. A record path built from this panel
    // would then be kFolder + ".cfg", which the test below checks is never written.
    SelectedProduct other;
    other.productId = "tolstd-other";
    other.name = "Other Game";
    if (owned) {
        other.files = "other.exe";
        other.availableVersion = "9.0";
        other.fileSize = "5";
        other.fileSizeText = "5 bytes";
    }
    catalog().selected = other;
}

TEST_F(DownloadFlowTest, RecordDescribesTheDownloadedFileWhateverThePanelShowsAtTheEnd) {
    // The record is compared whole: product name, id, file name, the fake clock's date and the
    // version, in this order with CRLF endings.
    const std::string record =
        "orvaneproduct=Ember\r\norvaneproductid=tolstd-ember\r\nfilename=ember.zip\r\n"
        "date=Tue Mar 05 14:07:09 2024\r\nversion=2.1\r\n";
    // Kept so that each pass can put Ember back after showAnotherProduct has replaced it.
    const SelectedProduct ember = catalog().selected;
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "another owned product" : "a product for sale");
        files.files.clear();
        ui.opened.clear();
        catalog().selected = ember;
        mirror.hold();
        download();
        mirror.waitUntilHeld();
        // The panel changes while the worker is held, so the record and the opened file must come
        // from what the job started with, not from the panel.
        showAnotherProduct(owned);
        mirror.release();
        tickAfterWorker();  // records it
        tickAfterWorker();  // finishes it
        EXPECT_EQ(files.files[kTarget], mirror.file);
        EXPECT_EQ(files.files[kTarget + ".cfg"], record);
        EXPECT_FALSE(files.exists(kFolder + "other.exe.cfg"));
        EXPECT_FALSE(files.exists(kFolder + ".cfg"));
        EXPECT_EQ(ui.opened, (std::vector<std::pair<Window, std::string>>{{kMain, kTarget}}));
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(DownloadFlowTest, RetryOnMirror2FetchesTheFileTheFirstAttemptStartedWith) {
    mirror.beforeOpen = [](FakeRangeSource& m, const std::string& url) {
        bool first = startsWith(url, kMirror1);
        m.status = first ? 500 : 206;
        m.body = first ? std::optional<std::string>("<html>oops</html>") : std::nullopt;
        m.sendRange = !first;
    };
    download();
    // The panel changes before the first failure is seen, yet the retry fetches F123 again as
    // ember.zip and writes nothing for other.exe.
    showAnotherProduct(true);
    tickAfterWorker();  // the failure: the retry starts at once
    EXPECT_EQ(downloads().downloadMode, 1);
    tickAfterWorker();  // completed on mirror 2
    tickAfterWorker();  // opened
    EXPECT_EQ(mirror.urls, (std::vector<std::string>{kMirror1 + "F123", kMirror2 + "F123"}));
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 1);
    EXPECT_EQ(files.files[kTarget], mirror.file);
    EXPECT_NE(files.files[kTarget + ".cfg"].find("filename=ember.zip\r\n"), std::string::npos);
    EXPECT_FALSE(files.exists(kFolder + "other.exe"));
    EXPECT_FALSE(files.exists(kFolder + "other.exe.cfg"));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DownloadFlowTest, CancelDeletesThePartialFileAndDoesNotRetry) {
    mirror.pieces = {100, 100, 100, 100};
    // afterRead runs as the mirror delivers bytes; at 200 of the 1000 bytes it presses Cancel from
    // within the transfer.
    mirror.afterRead = [](std::uint64_t delivered) {
        if (delivered == 200) cancelDownload();
    };
    download();
    tickAfterWorker();
    EXPECT_EQ(mirror.urls.size(), 1u);
    EXPECT_FALSE(timerRunning());
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressPos, 0);
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
    // Open Folder stays disabled, as nothing was downloaded.
    EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FOLDER));
    EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    EXPECT_FALSE(files.exists(kTarget));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.opened.empty());
}

TEST_F(DownloadFlowTest, TickWhileTheCancelledWorkerFinishesWaits) {
    mirror.hold();
    download();
    mirror.waitUntilHeld();
    cancelDownload();
    // While the worker is still held the tick leaves the timer running and the controls locked;
    // only a tick after the worker ends finishes the cancel.
    downloadTick();  // the worker has not ended yet: nothing happens
    EXPECT_TRUE(timerRunning());
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
    mirror.release();
    tickAfterWorker();
    EXPECT_FALSE(timerRunning());
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
    // Only mirror 1 was asked: a cancel does not start the retry.
    EXPECT_EQ(mirror.urls.size(), 1u);  // a cancel is not a failure to retry
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DownloadFlowTest, ACancelBeforeTheTickIsACancelHoweverTheTransferEnded) {
    // The transfer has ended (its final text is out) when the user presses
    // Cancel, and the next tick comes after that: a failure must not go on
    // to mirror 2, and a completed file is not kept or opened.
    struct Case {
        const char* name;
        std::function<void(FakeRangeSource&)> fault;
    } cases[] = {
        {"failed on mirror 1", [](FakeRangeSource& m) { m.cutAfter = 400; }},
        {"completed", [](FakeRangeSource&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirror = FakeRangeSource();
        mirror.file = std::string(1000, 'z');
        c.fault(mirror);
        files.files.clear();
        download();
        // The worker has already ended, with a cut or a complete transfer, before Cancel is
        // pressed, so the tick finds both a finished transfer and a cancel.
        waitForWorker();
        cancelDownload();  // the Cancel button, before the tick
        tickUntilEnd();
        EXPECT_EQ(mirror.urls, std::vector<std::string>{kMirror1 + "F123"});
        EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(ui.opened.empty());
        EXPECT_FALSE(files.exists(kTarget));
        EXPECT_FALSE(files.exists(kTarget + ".cfg"));
        // Even the cut case leaves no part file: after a cancel nothing is kept to resume.
        EXPECT_FALSE(files.exists(partFilePath(kTarget)));
        EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
        EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
        EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    }
}

TEST_F(DownloadFlowTest, AMirrorServingAnotherSizeThanTheStoreGaveFails) {
    // The store says 1000 bytes; both mirrors serve something else.
    struct Case {
        const char* name;
        std::function<void(FakeRangeSource&)> serve;
    } cases[] = {
        {"a longer file", [](FakeRangeSource& m) { m.file = std::string(1200, 'z'); }},
        {"a shorter file, whole from its start",
         [](FakeRangeSource& m) {
             m.file = std::string(900, 'z');
             // ignoreRange makes the mirror send the whole file from its start whatever range is
             // asked.
             m.ignoreRange = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirror = FakeRangeSource();
        c.serve(mirror);
        files.files.clear();
        ui.boxes.clear();
        download();
        tickUntilEnd();
        EXPECT_EQ(mirror.urls, (std::vector<std::string>{kMirror1 + "F123", kMirror2 + "F123"}));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, kFailedError);
        EXPECT_FALSE(files.exists(kTarget));
        EXPECT_FALSE(files.exists(partFilePath(kTarget)));
        EXPECT_FALSE(files.exists(kTarget + ".cfg"));
    }
    // Whole from its start and of the store's size: that is the file.
    mirror = FakeRangeSource();
    mirror.file = std::string(1000, 'z');
    mirror.ignoreRange = true;
    ui.boxes.clear();
    download();
    tickUntilEnd();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(files.files[kTarget], mirror.file);
}

TEST_F(DownloadFlowTest, CancelAfterAnotherFileWasChosenDeletesOnlyTheDownloadedOne) {
    const std::string other = kFolder + "manual.pdf";
    files.files[other] = "an earlier, complete download";
    mirror.hold();
    download();
    mirror.waitUntilHeld();
    // The file box is locked during a download, but the panel can still
    // change under it (a logout refreshes it) and point the file status at
    // another file.
    EXPECT_FALSE(ui.enabled(kMain, IDC_FILE_BOX));
    // The panel now points the file status at manual.pdf, but the cancel deletes only the target
    // the job started with.
    catalog().selected.files = "manual.pdf";
    downloads().downloadedFilePath = other;
    cancelDownload();
    mirror.release();
    tickAfterWorker();
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
    EXPECT_FALSE(files.exists(kTarget));
    EXPECT_EQ(files.files[other], "an earlier, complete download");
}

TEST_F(DownloadFlowTest, LeftoverCompletionIsNotTakenForTheNextDownload) {
    // Set before the start, this flag must not be taken for this download's finish: the cancelled
    // transfer is not opened.
    downloads().completedSeen = true;  // a finish that an earlier download left behind
    mirror.hold();
    download();
    mirror.waitUntilHeld();
    cancelDownload();
    mirror.release();
    tickAfterWorker();
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
}

TEST_F(DownloadFlowTest, UnsafeFileNamesAreRefusedBeforeAnythingIsTouched) {
    // The names cover parent steps, separators, drive prefixes, a control character, a device
    // name, a trailing dot and a stream suffix.
    const std::vector<std::string> names = {"..\\..\\evil.exe", "sub/evil.exe", "C:evil.exe", "D:\\evil.exe",
                                            "..",               "evil\x01.zip", "CON.txt",    "ember.zip.",
                                            "ember.zip:stream"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ui.boxes.clear();
        catalog().selected.files = name;
        // A file already at each name must survive: the refusal comes before any folder is made,
        // the store is asked or a mirror is opened.
        files.files[kFolder + name] = "keep";
        files.files[kTarget + ".cfg"] = "record";
        download();
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, kInitError);
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        EXPECT_EQ(files.files[kFolder + name], "keep");
        EXPECT_TRUE(files.folders.empty());
        EXPECT_EQ(transport.count("/orvanegetfile.asp"), 0);
        EXPECT_TRUE(mirror.urls.empty());
    }
}

TEST_F(DownloadFlowTest, TwoDotsInsideANameAreNoPathStep) {
    // A ".." that is part of a longer name is accepted, while ".." alone is refused above.
    const std::string name = "Ember..v2.zip";
    catalog().selected.files = name;
    download();
    tickUntilEnd();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(files.files[kFolder + name], mirror.file);
    EXPECT_NE(files.files[kFolder + name + ".cfg"].find("filename=Ember..v2.zip\r\n"), std::string::npos);
    EXPECT_EQ(ui.opened, (std::vector<std::pair<Window, std::string>>{{kMain, kFolder + name}}));
}

TEST_F(DownloadFlowTest, ADownloadThatCannotStartGivesTheControlsBack) {
    // After the message Download File is usable and Cancel is not, for the
    // same product: no need to choose another one and come back.
    struct Case {
        const char* name;
        std::function<void()> setup;
        // A three-character name fails with the start error, not the init error given for unsafe
        // names.
        std::size_t boxes;  // the question comes first when the file exists
    } cases[] = {
        {"three-character file name", [] { catalog().selected.files = "a.b"; }, 1},
        {"old file in use",
         [this] {
             files.files[kTarget] = "old";
             files.locked.insert(kTarget);
             ui.boxAnswers = {6};
         },
         2},
        {"leftover part file in use",
         [this] {
             files.files[partFilePath(kTarget)] = "part";
             files.locked.insert(partFilePath(kTarget));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file system clears the previous case's locks.
        files = FakeFiles();
        ui.boxes.clear();
        catalog().selected.files = "ember.zip";
        c.setup();
        download();
        ASSERT_EQ(ui.boxes.size(), c.boxes);
        EXPECT_EQ(ui.boxes.back().text, kStartError);
        EXPECT_EQ(ui.boxes.back().caption, "<null>");
        EXPECT_FALSE(timerRunning());
        EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
        EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
        EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
        EXPECT_TRUE(mirror.urls.empty());
        // Only the locked-old-file case has a target to check.
        if (files.exists(kTarget)) EXPECT_EQ(files.files[kTarget], "old");
    }
}

TEST_F(DownloadFlowTest, RetryThatCannotStartGivesTheControlsBack) {
    mirror.status = 500;
    mirror.body = std::string("<html>Server Error</html>");
    mirror.sendRange = false;
    download();
    waitForWorker();
    // Between the first attempt's end and its tick, the part file is replaced and locked, so the
    // retry on mirror 2 cannot take it over.
    files.files[partFilePath(kTarget)] = "what the first attempt left";
    files.locked.insert(partFilePath(kTarget));  // ...cannot be replaced
    downloadTick();                               // the failure: the retry cannot start
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, kStartError);
    EXPECT_FALSE(timerRunning());
    EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    // The file box comes back too, along with the list and Download File.
    EXPECT_TRUE(ui.enabled(kMain, IDC_FILE_BOX));
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
    EXPECT_FALSE(files.exists(kTarget));
}

TEST_F(DownloadFlowTest, ReplyMustBeFiveFieldsBeginningOk) {
    struct Case {
        std::string reply;
        bool starts;
    } cases[] = {
        {"ok|tolstd-ember|ember.zip|F123", false},
        {"ok|tolstd-ember|ember.zip|1000|F123|x", false},
        {"Error: not owned", false},
        {"", false},
        // The store's refusal, though it has five fields: no mirror is asked.
        {"Error: not|owned|by|this|account", false},
        {"OK|tolstd-ember|ember.zip|1000|F123", false},
        // An id that would change the mirror's request line.
        {"ok|tolstd-ember|ember.zip|1000|FILE-PIXEL&x=1%20HTTP/1.1", false},
        {"ok|tolstd-ember|ember.zip|1000|F 123", false},
        {"ok|tolstd-ember|ember.zip|1000|F123\r\nHost: x", false},
        {"ok|tolstd-ember|ember.zip|1000|", true},  // no id: still tried, and fails like any transfer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        transport.reply("/orvanegetfile.asp", c.reply);
        ui.boxes.clear();
        mirror.urls.clear();
        download();
        if (c.starts) {
            EXPECT_TRUE(ui.boxes.empty());
            // A started case is not ticked; joining the worker directly makes sure it has ended
            // before the next case starts another.
            if (job.worker.joinable()) job.worker.join();
            // With an empty id the mirror URL ends at "id=".
            EXPECT_EQ(mirror.urls, std::vector<std::string>{kMirror1});
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, kInitError);
            EXPECT_EQ(ui.boxes[0].caption, "<null>");
            EXPECT_EQ(ui.boxes[0].style, 0x30u);
            EXPECT_FALSE(timerRunning());
            EXPECT_TRUE(mirror.urls.empty());
        }
    }
}

TEST_F(DownloadFlowTest, ProductWithSeveralFilesAsksForTheChosenEntry) {
    catalog().multiFile = true;
    // Entry 3 comes after the placeholder "Select File...", and the store is asked for
    // "tolstd-ember:2".
    for (const char* item : {"Select File...", "a-manual.pdf", "b-tools.zip", "ember.zip"})
        ui.comboAdd(kMain, IDC_FILE_BOX, item);
    ui.comboSelect(kMain, IDC_FILE_BOX, 3);
    download();
    ASSERT_EQ(transport.count("/orvanegetfile.asp"), 1);
    const std::string body = transport.to("/orvanegetfile.asp")[0].body;
    EXPECT_NE(body.find("&pid=tolstd-ember:2&"), std::string::npos) << body;
    // With several files the status goes to the multi-file label, with no "File: " prefix, and the
    // single-file label is hidden.
    EXPECT_EQ(ui.text(kMain, IDC_FILE_STATUS_MULTI), "ember.zip\r\nFile Size: " + shellByteSize(1000));
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS));
}

TEST_F(DownloadFlowTest, ProgressLabelShowsTimeAmountOfTotalAndSpeed) {
    // The size is the fetched file's, whatever the panel shows by now.
    job.product.fileSizeText = shellByteSize(1000000);
    catalog().selected.fileSizeText = "another product's size";
    downloads().completedSeen = true;
    // The fields are percent, total bytes, speed, remaining time and state. 42.7 becomes the whole
    // percent 42, and the amount shown is 42 percent of 1,000,000 = 420,000 bytes.
    job.publish("42.70000000|1000000|1.50 MB/sec|1 Min 5 Sec|Downloading");
    // running is set only for this tick, as during a transfer, and cleared again afterwards.
    job.running = true;
    downloadTick();
    job.running = false;
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT),
              "Remaining: 1 Min 5 Sec (" + shellByteSize(420000) + " of " + shellByteSize(1000000) + ") 1.50 MB/sec");
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressPos, 42);
    // A tick that shows a transfer still downloading clears a completion flag left from earlier.
    EXPECT_FALSE(downloads().completedSeen);

    // A decimal comma reads the same whole percent.
    job.publish("7,99000000|1000000|1.50 MB/sec|9 Sec|Downloading");
    job.running = true;
    downloadTick();
    job.running = false;
    EXPECT_EQ(ui.at(kMain, IDC_PROGRESS_BAR).progressPos, 7);
}

TEST_F(DownloadFlowTest, ExpectedSizeComesFromTheSelectedSize) {
    struct Case {
        std::string size;
        std::uint64_t expected;
    } cases[] = {{"1000", 1000}, {"18446744073709551615", 18446744073709551615ull}, {"n/a", 0}, {"", 0},
                 {"-5", 0}, {"1000 bytes", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        catalog().selected.fileSize = c.size;
        // The mirror is held so expectedSize is checked while the job runs, then the cancel and a
        // tick end the download before the next case starts.
        mirror.hold();
        download();
        EXPECT_EQ(job.expectedSize, c.expected);
        cancelDownload();
        mirror.release();
        tickAfterWorker();
    }
}

}  // namespace
}  // namespace orvane::test
