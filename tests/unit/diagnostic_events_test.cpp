// Where the program's events meet the diagnostic log: every store exchange
// (finished or given up on), every login check and every download attempt
// write their line, with nothing of what they carry beyond the allow-list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/purchases.h"
#include "account/remembered_login.h"
#include "account/session.h"
#include "app/agent_state.h"
#include "download/engine.h"
#include "download/job.h"
#include "download/records.h"
#include "log_capture.h"
#include "net/store_request.h"
#include "platform/diag_log.h"
#include "platform/settings.h"

namespace orvane::test {
namespace {

// The store reply queued here is 21 bytes long ("success" 7, four '*' 4, then 4+1+4+1), so
// bytes=21 on the first line. The other paths get no reply text and log bytes=0. From each body
// only the action or mode value reaches the line; the email, the password, the vendor, the total
// and the coupon do not. With the clock left alone, ms stays 0.
TEST_F(LoggedTest, AStoreExchangeLogsItsPathActionAndOutcomeAndNothingOfItsBody) {
    transport.reply("/orvanepurchase1.asp", "success*Dana*x*0.07*1");
    postToStore("/orvanepurchase1.asp",
                "action=getpurchases&version=2.11&email=dana@example.com&password=hunter2pass&vendorid=tolstd");
    postToStore("/orvanepaypal1.asp", "mode=setexp&vendor=Tollan+Studios&total=$3.20");
    postToStore("/orvanecoupon1.asp", "vendorid=tolstd&coupon=SAVE10");
    // Only the path is logged for a plain fetch: the host, the port and the query carrying the
    // session value are dropped.
    fetchPlain("http://localhost:47080/pictures/palette.png?session=EC9XK22QZ");
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "exchange path=/orvanepurchase1.asp action=getpurchases status=200 bytes=21 ms=0 sent=yes "
                           "outcome=answered",
                           "exchange path=/orvanepaypal1.asp mode=setexp status=200 bytes=0 ms=0 sent=yes "
                           "outcome=answered",
                           "exchange path=/orvanecoupon1.asp status=200 bytes=0 ms=0 sent=yes outcome=answered",
                           "exchange path=/pictures/palette.png status=200 bytes=0 ms=0 sent=yes outcome=answered",
                       }));
}

TEST_F(LoggedTest, EveryWayAnExchangeEndsHasItsOutcomeClass) {
    // NotSent is the only class logged with sent=no. None of these lines has a status field,
    // because no reply status came back.
    const std::pair<ExchangeOutcome, std::string> cases[] = {
        {ExchangeOutcome::NotSent, "sent=no outcome=not-sent"},
        {ExchangeOutcome::NoAnswer, "sent=yes outcome=no-answer"},
        {ExchangeOutcome::Deadline, "sent=yes outcome=deadline"},
        {ExchangeOutcome::CutShort, "sent=yes outcome=cut-short"},
        {ExchangeOutcome::Quit, "sent=yes outcome=quit"},
    };
    std::vector<std::string> expected;
    for (const auto& [outcome, written] : cases) {
        // The fault is re-armed before every exchange, so each pass logs exactly one line, in the
        // order of the table. The card fields of the body never reach the line; only
        // action=purchase does.
        transport.fault("/cgi-bin/orvaneprocess1.asp", outcome);
        runExchange(storeExchange("/cgi-bin/orvaneprocess1.asp",
                                  "action=purchase&cardnum=4111111111111111&ccv=737&expdate=1230",
                                  ExchangeKind::Purchase));
        expected.push_back("exchange path=/cgi-bin/orvaneprocess1.asp action=purchase bytes=0 ms=0 " + written);
    }
    EXPECT_EQ(lines(), expected);
}

TEST_F(LoggedTest, AnExchangeGivenUpOnLogsThatItWasAbandoned) {
    // The start is at 5000 and the end at 5250, so the abandoned line reads ms=250. Nothing is
    // written while the exchange is pending; the line appears only when the PendingExchange is
    // destroyed by reset().
    clock.now = 5000;
    std::unique_ptr<PendingExchange> picture =
        startExchange(plainExchange("http://localhost:47080/pictures/a.png", {}, ExchangeKind::Picture));
    ASSERT_TRUE(picture);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    clock.now = 5250;
    picture.reset();
    EXPECT_EQ(lines(), std::vector<std::string>{"exchange path=/pictures/a.png ms=250 outcome=abandoned"});
}

TEST_F(LoggedTest, ALoginCheckLogsTheAccountMaskedAndItsResult) {
    makeStoreReady();
    session().email = "dana@example.com";
    session().password = "hunter2pass";
    // The three replies are consumed one per fetchPurchases call, in order. A success with one
    // record after '|' logs accepted purchases=1. "Error: 2" with a header logs unverified
    // purchases=0. "Error:1" logs rejected with no purchases field.
    transport.replyOnce("/orvanepurchase1.asp", "success*Dana*x*0.07*1|Xabc01*Sky Pack*Setup.exe*2.1*1*a*b*c*d*US*e*9*f*1");
    transport.replyOnce("/orvanepurchase1.asp", "Error: 2*Dana*x*0.07*0");
    transport.replyOnce("/orvanepurchase1.asp", "Error:1");
    fetchPurchases();
    fetchPurchases();
    fetchPurchases();
    const std::vector<std::string> all = lines();
    std::vector<std::string> logins;
    for (const std::string& line : all)
        if (line.rfind("login ", 0) == 0) logins.push_back(line);
    EXPECT_EQ(logins, (std::vector<std::string>{"login account=d***@example.com result=accepted purchases=1",
                                                "login account=d***@example.com result=unverified purchases=0",
                                                "login account=d***@example.com result=rejected"}));
    // Every captured line, not only the login ones, must be free of the password and of the
    // unmasked local part of the account.
    for (const std::string& line : all) {
        EXPECT_EQ(line.find("hunter2pass"), std::string::npos) << line;
        EXPECT_EQ(line.find("dana@"), std::string::npos) << line;
    }
}

TEST_F(LoggedTest, EachDownloadAttemptLogsItsMirrorRangeBytesAndOutcome) {
    mirror.file = std::string(200000, 'x');
    const std::string folder = "C:\\dl\\OrvanePurchase\\tolstd";
    makeStoreReady();
    // The .tmp file already holds half of the 200000-byte file, so the first attempt resumes
    // rather than starting over.
    files.files[folder + "\\Sky Pack.zip.tmp"] = std::string(100000, 'x');  // what an earlier attempt left

    // A resumed attempt that completes, one refused by the mirror, one cancelled.
    job.productId = "abc01";
    // A run leaves job.running false, so it is set again before each attempt.
    job.running = true;
    RunDownload(job, "http://localhost:47081/sendfile.php?id=f1", folder + "\\Sky Pack.zip.tmp");
    mirror.status = 500;
    job.running = true;
    // Other.zip.tmp is not on disk, so this attempt asks from 0 and logs bytes=0 when the mirror
    // refuses it.
    RunDownload(job, "http://localhost:47082/sendfile.php?id=f1", folder + "\\Other.zip.tmp");
    // The status goes back to 206 so the third attempt is not refused again. The cancel in
    // afterRead then fires during its first read.
    mirror.status = 206;
    mirror.afterRead = [this](std::uint64_t) { job.cancel(); };
    job.running = true;
    RunDownload(job, "http://localhost:47081/sendfile.php?id=f1", folder + "\\Third.zip.tmp");

    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 3u);
    // The prefix is cut before " ms=" because the elapsed time is not fixed. 100000 − 65536 gives
    // from=34464. The file name is logged without the .tmp suffix.
    EXPECT_EQ(all[0].substr(0, all[0].find(" ms=")),
              // The range starts 64 KiB before the end of what is on disk (those bytes are compared).
              "download product=abc01 file=\"Sky Pack.zip\" mirror=localhost:47081 from=34464 bytes=100000");
    EXPECT_NE(all[0].find(" outcome=completed"), std::string::npos) << all[0];
    EXPECT_EQ(all[1].substr(0, all[1].find(" ms=")),
              "download product=abc01 file=\"Other.zip\" mirror=localhost:47082 from=0 bytes=0");
    EXPECT_NE(all[1].find(" outcome=failed reason=\"Error: The host refused the download with HTTP status 500\""),
              std::string::npos)
        << all[1];
    EXPECT_NE(all[2].find(" outcome=canceled"), std::string::npos) << all[2];
    // The mirror's query value must not appear on any of the three lines.
    for (const std::string& line : all) EXPECT_EQ(line.find("id=f1"), std::string::npos) << line;
}

TEST_F(LoggedTest, FailuresThatShowNoBoxAreLogged) {
    // The store is made unwritable only for this one write and is restored at once, so the later
    // steps are unaffected.
    settings.writable = false;
    writeSetting("C:\\Downloads", "FolderPath");
    settings.writable = true;

    SelectedProduct product;
    product.productId = "abc01";
    product.files = "Setup.exe";
    // Locking the .cfg beside the file makes the download record fail to be written.
    files.locked.insert("C:\\dl\\Setup.exe.cfg");
    writeDownloadRecord(product, "C:\\dl\\Setup.exe");

    session().email = "dana@example.com";
    session().password = "hunter2pass";
    // With protection unavailable, the remembered login cannot protect the password, and only a
    // failure line results.
    protection.available = false;
    saveRememberedLogin();

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "failure where=settings what=\"the value FolderPath was not stored\" code=-1",
                           "failure where=download-record what=\"the record of Setup.exe was not written\"",
                           "failure where=remembered-login what=\"the password could not be protected\"",
                       }));
}

}  // namespace
}  // namespace orvane::test
