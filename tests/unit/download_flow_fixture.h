// The download flow as the main window runs it, with the fake store, mirror
// and files: a logged-in customer, an owned product with one 1000-byte file.
#pragma once

#include <string>

#include "app/agent_state.h"
#include "app/main_view.h"
#include "fake_range_source.h"
#include "fakes.h"
#include "main_window_ids.h"
#include "orvane_config.h"

namespace orvane::test {

inline constexpr Window kMain = FakeUi::kMain;
inline const std::string kFolder = "C:\\Users\\demo\\Downloads\\OrvanePurchase\\tolstd\\";
inline const std::string kTarget = kFolder + "ember.zip";
inline const std::string kMirror1 = std::string("http://") + config::mirror1 + "/sendfile.php?id=";
inline const std::string kMirror2 = std::string("http://") + config::mirror2 + "/sendfile.php?id=";
inline const std::string kInitError =
    "There was an error initializing the download. Please try again shortly or contact support if you keep "
    "getting this error.";
inline const std::string kStartError = "Error downloading file. Please contact support if you keep getting this message.";
inline const std::string kFailedError =
    "Error downloading file. Please try again soon or contact support if you keep getting this error.";

class DownloadFlowTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        makeStoreReady();
        session().email = "ada@example.test";
        session().password = "lovelace1";
        downloads().downloadFolder = "C:\\Users\\demo\\Downloads";
        catalog().selected.productId = "tolstd-ember";
        catalog().selected.name = "Ember";
        catalog().selected.files = "ember.zip";
        catalog().selected.fileSize = "1000";
        catalog().selected.fileSizeText = shellByteSize(1000);
        catalog().selected.availableVersion = "2.1";
        downloads().downloadedFilePath = kTarget;  // as the file status refresh leaves it
        windowState().fileReady = true;            // as the panel leaves it for this file
        transport.reply("/orvanegetfile.asp", "ok|tolstd-ember|ember.zip|1000|F123");
        mirror.file = std::string(1000, 'z');
        clock.time = {2024, 3, 5, 2, 14, 7, 9};
    }
    void download() {
        downloadFile();  // the Download File button
    }
    // One timer tick after the worker has ended.
    void tickAfterWorker() {
        waitForWorker();
        downloadTick();
    }
    bool timerRunning() { return ui.timers.count(IDT_DOWNLOAD_POLL) > 0; }
    // The ticks of the poll timer until the flow stops it.
    void tickUntilEnd() {
        for (int tick = 0; tick < 10 && timerRunning(); ++tick) tickAfterWorker();
        EXPECT_FALSE(timerRunning());
    }
};

}  // namespace orvane::test
