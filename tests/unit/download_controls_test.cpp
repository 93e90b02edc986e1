// Download File and Cancel while the window changes under a running download:
// a logout and a login run the store's start-up again and show other
// products in the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/remembered_login.h"
#include "app/button_rules.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/store_startup.h"
#include "base/text.h"
#include "download/flow.h"
#include "download/job.h"
#include "fake_range_source.h"
#include "fakes.h"
#include "login_dialog_ids.h"
#include "main_window_ids.h"
#include "store_replies.h"

namespace orvane::test {
namespace {

// W is the fake main window that every control lookup below goes through.
constexpr Window W = FakeUi::kMain;
const std::string kFolder = "C:\\Users\\demo\\AppData\\Roaming\\OrvanePurchase\\tolstd\\";

TEST(DownloadButtonRule, AnUnderwayDownloadKeepsCancelAndNotDownloadFile) {
    // While a download is underway, Cancel is on and Download File is off whatever fileReady says.
    // Otherwise Download File follows fileReady and Cancel is off.
    struct Case {
        bool fileReady, underway, download, cancel;
    } cases[] = {
        {true, false, true, false},
        {false, false, false, false},
        {true, true, false, true},
        {false, true, false, true},
    };
    for (const Case& c : cases) {
        const DownloadButtons b = downloadButtons(c.fileReady, c.underway);
        EXPECT_EQ(b.download, c.download) << c.fileReady << c.underway;
        EXPECT_EQ(b.cancel, c.cancel) << c.fileReady << c.underway;
    }
}

// The store of the start-up (catalogue, purchases, pictures, file ids) and a
// mirror, with the list view's notification wired to the main window.
class DownloadControlsTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        // The fake store answers by the body prefix or the URL. Purchases are returned only when
        // the body carries demopass1, otherwise "Error:1", so the scripted login must use that
        // password.
        transport.responder = [](const FakeTransport::Request& r) -> std::string {
            if (startsWith(r.body, "action=catalog"))
                return catalogueReply({product("ember", "Ember"), product("other", "Other Game"),
                                       product("forsale", "For Sale")});
            if (startsWith(r.body, "action=getpurchases")) {
                if (r.body.find("&password=demopass1&") == std::string::npos) return "Error:1";
                return purchasesReply("Dana Demo", {purchaseRecord("ember", "Ember", "ember.zip", "2.1", "1000"),
                                                    purchaseRecord("other", "Other Game", "other.exe", "9.0", "5")});
            }
            if (r.url.find("/orvanegetfile.asp") != std::string::npos) return "ok|ember|ember.zip|1000|F123";
            if (r.url.find(".jpg") != std::string::npos || r.url.find(".png") != std::string::npos) return "IMG";
            return {};
        };
        // Wiring the list notification makes ui.listSelect reach the main window as a real
        // selection change would.
        ui.onListItemChanged = [](Window, int id) { mainWindowNotify(id, kLvnItemChanged); };
        // The login is remembered before the start-up runs, so the start-up logs in and owned
        // products show with the "* " prefix.
        remember("demo@orvane.test", "demopass1");
        mirror.file = std::string(1000, 'z');
        // These fields give the record date "Tue Mar 05 14:07:09 2024": 2 is the weekday, then
        // hour 14, minute 7 and second 9.
        clock.time = {2024, 3, 5, 2, 14, 7, 9};
        runStoreStartup();
    }
    static ProductRow product(const std::string& id, const std::string& name) {
        ProductRow r;
        r.id = id;
        r.name = name;
        return r;
    }
    // Matches the first column exactly. A missing row is reported with ADD_FAILURE, which does not
    // stop the test.
    void showRow(const std::string& name) {
        const auto& rows = ui.at(W, IDC_PRODUCT_LIST).rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0] == name) {
                ui.listSelect(W, IDC_PRODUCT_LIST, static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    void expectUnderwayButtons(const char* when) {
        EXPECT_TRUE(ui.enabled(W, IDC_CANCEL_DOWNLOAD)) << when;
        EXPECT_FALSE(ui.enabled(W, IDC_DOWNLOAD)) << when;
    }
    void logout() {
        ui.boxAnswers = {6};  // yes, log out
        // The login dialog that appears after the logout is cancelled, so the session stays logged
        // out.
        ui.dialogScripts[IDD_LOGIN] = [](Window d, DialogLogic& logic) {
            logic.onCommand(d, IDC_LOGIN_CANCEL, kBnClicked);
            return 0;
        };
        mainWindowCommand(IDC_LOGOUT, kBnClicked);
    }
    void login() {
        // Fills in the credentials the responder accepts, so purchases load and owned rows return.
        ui.dialogScripts[IDD_LOGIN] = [this](Window d, DialogLogic& logic) {
            ui.setText(d, IDC_LOGIN_EMAIL, "demo@orvane.test");
            ui.setText(d, IDC_LOGIN_PASSWORD, "demopass1");
            logic.onCommand(d, IDC_LOGIN_OK, kBnClicked);
            return 0;
        };
        mainWindowCommand(IDC_LOGIN, kBnClicked);
    }
    void tickUntilEnd() {
        // At most ten rounds. Each round waits for the worker, then runs the poll timer, and the
        // loop stops once the timer is removed. The final check catches a download that never
        // ended.
        for (int tick = 0; tick < 10 && ui.timers.count(IDT_DOWNLOAD_POLL); ++tick) {
            waitForWorker();
            mainWindowTimer(IDT_DOWNLOAD_POLL);
        }
        EXPECT_EQ(ui.timers.count(IDT_DOWNLOAD_POLL), 0u);
    }
};

TEST_F(DownloadControlsTest, LogoutAndLoginDuringADownloadKeepCancelAndTheRecordIsTheStartedProducts) {
    showRow("* Ember");
    ASSERT_TRUE(ui.enabled(W, IDC_DOWNLOAD));
    // One 300-byte piece, then a stall, keeps the 1000-byte download underway for the whole logout
    // and login.
    mirror.pieces = {300};
    mirror.stallAfter = 300;
    mainWindowCommand(IDC_DOWNLOAD, kBnClicked);
    mirror.waitUntilStalled();
    expectUnderwayButtons("started");

    logout();
    ASSERT_FALSE(session().loggedIn);
    expectUnderwayButtons("after the logout");
    // Each product shown meanwhile leaves the buttons as they are.
    showRow("Other Game");
    expectUnderwayButtons("a product for sale shown");

    login();
    ASSERT_TRUE(session().loggedIn);
    expectUnderwayButtons("after the login");
    showRow("* Other Game");
    ASSERT_EQ(catalog().selected.productId, "other");
    expectUnderwayButtons("another owned product shown");

    // Releasing the mirror lets the remaining 700 bytes arrive.
    mirror.release();
    tickUntilEnd();
    EXPECT_EQ(files.files[kFolder + "ember.zip"], mirror.file);
    // The record names Ember, the product the download started with, not the Other Game row shown
    // when it ended.
    EXPECT_EQ(files.files[kFolder + "ember.zip.cfg"],
              "orvaneproduct=Ember\r\norvaneproductid=ember\r\nfilename=ember.zip\r\n"
              "date=Tue Mar 05 14:07:09 2024\r\nversion=2.1\r\n");
    EXPECT_FALSE(files.exists(kFolder + "other.exe"));
    EXPECT_FALSE(files.exists(kFolder + "other.exe.cfg"));
    EXPECT_FALSE(ui.enabled(W, IDC_CANCEL_DOWNLOAD));
}

TEST_F(DownloadControlsTest, CancelAfterALogoutEndsTheDownloadAndDownloadFileFollowsThePanel) {
    showRow("* Ember");
    mirror.pieces = {300};
    mirror.stallAfter = 300;
    mainWindowCommand(IDC_DOWNLOAD, kBnClicked);
    mirror.waitUntilStalled();
    logout();
    showRow("Ember");  // for sale now: nobody is logged in
    mainWindowCommand(IDC_CANCEL_DOWNLOAD, kBnClicked);
    // The ticks run before release: the cancel ends the run while the mirror still holds its read.
    tickUntilEnd();
    mirror.release();
    EXPECT_EQ(ui.text(W, IDC_PROGRESS_TEXT), "Download Canceled");
    EXPECT_FALSE(ui.enabled(W, IDC_CANCEL_DOWNLOAD));
    // The panel shows a product for sale: nothing to download there.
    EXPECT_FALSE(ui.enabled(W, IDC_DOWNLOAD));
    // After the cancel, neither the product file nor its part file is left in the folder.
    EXPECT_FALSE(files.exists(kFolder + "ember.zip"));
    EXPECT_FALSE(files.exists(partFilePath(kFolder + "ember.zip")));
    EXPECT_TRUE(ui.enabled(W, IDC_PRODUCT_LIST));
}

}  // namespace
}  // namespace orvane::test
