// The store notification: the reply's split, the number, the show rule, the
// dialog and the check that follows the main window's first paint.
#include "notify/notification.h"

#include "app/main_window.h"
#include "base/text.h"
#include "fakes.h"
#include "notify/notification_dialog.h"
#include "notify/notify_state.h"
#include "platform/message_box_styles.h"
#include "app_ids.h"
#include "notification_dialog_ids.h"

namespace orvane::test {

namespace {

// The window that owns every store check and dialog in these tests; the show-rule cases compare
// the dialog's owner against it.
constexpr Window W = FakeUi::kMain;
// The fake transport answers on this path. Each test queues its reply here and counts requests
// against it, so a second fetch would show up as a count of two.
const char kNotifyPath[] = "/orvanepurchase1.asp";
// This settings value holds the id the customer last hid. Tests seed it to steer the show rule,
// and read it back to see whether closing the dialog stored the id.
const char kRemembered[] = "tolstdnotifyid";
// Ticking the hide box brings up a message box with this text, and the test compares it whole, so
// any change to the wording must be made here as well.
const char kNotice[] =
    "This notification will be hidden when you restart this application. New notifications from Tollan Studios "
    "will still appear.";

// The reply's first ten characters, with their spaces removed, become the id, and everything after
// them becomes the text. In the third case "  4 2     " loses its spaces to give "42", while the
// text keeps its own CR LF untouched.
TEST(NotificationReply, TheFirstTenCharactersWithoutSpacesAreTheIdTheRestIsTheText) {
    struct Case {
        std::string reply;
        // This is false only for replies shorter than ten characters. An error page still counts
        // as received, with the id "<!DOCTYPE"; the show rule turns it away later because that id
        // is no number.
        bool received;
        std::string id, text;
    } cases[] = {
        {"        42Tollan news", true, "42", "Tollan news"},
        {"        42", true, "42", ""},                    // exactly ten: an id and no text
        {"  4 2     line\r\nnext", true, "42", "line\r\nnext"},  // every space goes
        {"0000000007x", true, "0000000007", "x"},
        {"<!DOCTYPE html><p>Server Error</p>", true, "<!DOCTYPE", "html><p>Server Error</p>"},
        {"         ", false, "", ""},  // nine characters
        {"", false, "", ""},
    };
    // Every case checks all three fields and streams the reply as the failure message, so a
    // failing row names its input.
    for (const Case& c : cases) {
        const NotificationReply r = splitNotification(c.reply);
        EXPECT_EQ(r.received, c.received) << c.reply;
        EXPECT_EQ(r.id, c.id) << c.reply;
        EXPECT_EQ(r.text, c.text) << c.reply;
    }
}

// Only plain decimal digits are read. A sign, a space, a hex prefix, trailing letters or an empty
// string give no number, and a value above 2^64 - 1 gives none instead of wrapping.
TEST(NotificationNumber, DigitsOnlyReadIntoSixtyFourBits) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> number;
    } cases[] = {
        {"42", 42},
        {"0000000042", 42},
        {"2147483648", 2147483648ULL},   // above 2^31
        {"4294967338", 4294967338ULL},   // 2^32 + 42: no wrap round to 42
        {"9999999999", 9999999999ULL},   // the largest ten-digit id
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt},  // does not fit
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"42abc", std::nullopt},
        {"+42", std::nullopt},
        {"-1", std::nullopt},
        {"4 2", std::nullopt},
        {"0x2A", std::nullopt},
    };
    // nullopt equals only nullopt, so a bad string that gets accepted fails its case just as a
    // wrong value does.
    for (const Case& c : cases) EXPECT_EQ(notificationNumber(c.text), c.number) << c.text;
}

// Every lone LF and every lone CR becomes CR LF, while an existing CR LF stays a single break. So
// "a\r\r\nb" is a lone CR followed by a pair, which gives two breaks.
TEST(CrlfLineBreaks, EveryLineBreakBecomesCrLf) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"one\r\ntwo", "one\r\ntwo"},
        {"one\ntwo", "one\r\ntwo"},
        {"one\rtwo", "one\r\ntwo"},
        {"a\r\n\r\nb\nc", "a\r\n\r\nb\r\nc"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"\n", "\r\n"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(crlfLineBreaks(c.in), c.out) << c.in;
}

// Every test here starts from a ready store. Tests that loop over cases call restart and
// makeStoreReady again, so that settings, replies and dialogs from one case do not carry into the
// next.
class NotificationTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
    }
    // This is true once any dialog has used the notification template, so a test must clear
    // ui.dialogs before it can see that a later check shows nothing.
    bool shown() const {
        for (const auto& d : ui.dialogs)
            if (d.templateId == IDD_NOTIFICATION) return true;
        return false;
    }
};

// The fetch goes out unencrypted to the notify path, and its body has no version field. It returns
// 1 and holds id "42" and text "Hello" split from the reply.
TEST_F(NotificationTest, TheRequestIsPlainWithItsBodyAndNoVersionSuffix) {
    transport.reply(kNotifyPath, "        42Hello");
    EXPECT_EQ(fetchNotification(), 1);
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_FALSE(transport.requests[0].secure);
    EXPECT_EQ(FakeTransport::pathOf(transport.requests[0].url), kNotifyPath);
    EXPECT_EQ(transport.requests[0].body, "tamo=2&action=tamonotify&vendorid=tolstd");
    EXPECT_EQ(notifications().notificationId, "42");
    EXPECT_EQ(notifications().notificationText, "Hello");
}

// An empty reply and a nine-character reply both return 0 and clear any text left from before, so
// no stale text stays behind. An offline transport also returns 0.
TEST_F(NotificationTest, NoReplyOrAShortOneIsNoNotificationAndEmptiesTheText) {
    for (const char* reply : {"", "       42"}) {
        restart();
        makeStoreReady();
        notifications().notificationText = "left over";
        transport.reply(kNotifyPath, reply);
        EXPECT_EQ(fetchNotification(), 0) << reply;
        EXPECT_EQ(notifications().notificationText, "") << reply;
    }
    restart();
    makeStoreReady();
    transport.offline = true;
    EXPECT_EQ(fetchNotification(), 0);
}

// A notification shows only when it has text and its id, read as a 64-bit number, is above the
// remembered id. An absent or non-numeric remembered value counts as 0, so id 0 does not show. For
// example, 4294967338 is compared whole against 42, and it shows.
TEST_F(NotificationTest, ShowRule) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<std::string> remembered;  // nullopt: no such value
        // False removes the settings key itself, and the rule treats that the same as a missing
        // value.
        bool keyExists;
        bool shows;
    } cases[] = {
        {"remembered 42, notification 42", "        42News", "42", true, false},
        {"remembered 42, notification 43", "        43News", "42", true, true},
        {"remembered 43, notification 42", "        42News", "43", true, false},
        {"a remembered value that is no number counts as 0", "        42News", "abc", true, true},
        {"no remembered value", "        42News", std::nullopt, true, true},
        {"no settings key at all: nothing hidden yet", "        42News", std::nullopt, false, true},
        {"a reply of exactly ten characters has no text", "        42", std::nullopt, true, false},
        {"an error page's number is no number", "<!DOCTYPE html><html><body>500</body></html>", std::nullopt, true,
         false},
        {"an empty reply", "", std::nullopt, true, false},
        {"a number with a letter", "      4x2News", std::nullopt, true, false},
        {"number 0 is not above nothing", "         0News", std::nullopt, true, false},
        {"above 2^31, above the remembered", "3000000000News", "2999999999", true, true},
        {"above 2^31, below the remembered", "3000000000News", "3000000001", true, false},
        {"2^32 + 42 is not 42", "4294967338News", "42", true, true},
        {"the largest id against one below", "9999999999News", "9999999998", true, true},
    };
    for (const Case& c : cases) {
        restart();
        makeStoreReady();
        transport.reply(kNotifyPath, c.reply);
        // The settings are seeded after the reply is queued and before the check, which reads
        // both.
        settings.keyExists = c.keyExists;
        if (c.remembered) settings.values[kRemembered] = *c.remembered;
        checkStoreNotification(W);
        EXPECT_EQ(shown(), c.shows) << c.what;
        if (c.shows) {
            EXPECT_EQ(ui.dialogs.back().owner, W) << c.what;
        }
        // Looking never writes: the value changes only when the customer hides one.
        EXPECT_EQ(settings.keyExists, c.keyExists) << c.what;
        EXPECT_EQ(settings.values.count(kRemembered), c.remembered ? 1u : 0u) << c.what;
    }
}

// The dialog as the customer meets it: ticks or not, then leaves by a command.
class NotificationDialogTest : public NotificationTest {
protected:
    // The name that forms the title, "tolstd", the id "43" that a ticked close stores, a text that
    // mixes CR LF with a lone LF, and the owner window.
    NotificationDialog dialog{{"Tollan Studios", "tolstd", "43", "News\r\n\r\nLine one\nLine two", W}};
    // open fills this with the window the fake UI gave the dialog; it stays 0 until open runs.
    Window d = 0;

    void open() {
        // The script records the dialog's window and returns -1 without sending any command, so
        // the test drives the dialog itself afterwards.
        ui.dialogScripts[IDD_NOTIFICATION] = [this](Window opened, DialogLogic&) {
            d = opened;
            return -1;
        };
        ui.runDialog(IDD_NOTIFICATION, W, dialog);
    }
    // The box's check state is set before the click is sent, because the click's effect depends on
    // that state: ticked gives the notice, unticked gives none.
    void tick(bool on) {
        ui.check(d, IDC_NOTIFY_HIDE, on);
        EXPECT_TRUE(dialog.onCommand(d, IDC_NOTIFY_HIDE, kBnClicked));
    }
};

// The title is the name followed by " Notifications", and the text gets CR LF breaks. Only the
// text control paints on white, the hide box starts unticked, and the last focus call goes to the
// continue button.
TEST_F(NotificationDialogTest, OpensWithTitleIconAndTheTextLineByLineOnWhite) {
    open();
    EXPECT_EQ(ui.titles[d], "Tollan Studios Notifications");
    EXPECT_EQ(ui.text(d, IDC_NOTIFY_TEXT), "News\r\n\r\nLine one\r\nLine two");
    EXPECT_EQ(ui.icons[d], IDI_APP_ICON);
    EXPECT_TRUE(dialog.paintsOnWhite(IDC_NOTIFY_TEXT));
    EXPECT_FALSE(dialog.paintsOnWhite(IDC_NOTIFY_HIDE));
    EXPECT_FALSE(dialog.paintsOnWhite(IDC_NOTIFY_CONTINUE));
    EXPECT_FALSE(ui.isChecked(d, IDC_NOTIFY_HIDE));
    EXPECT_EQ(ui.focusCalls.back(), (std::pair<int, int>{static_cast<int>(d), IDC_NOTIFY_CONTINUE}));
    EXPECT_TRUE(ui.endedDialogs.empty());
}

// A NUL byte in the text becomes a space instead of cutting the string off. The explicit length of
// 25 keeps the bytes after it, so the dialog shows "Sale starts today\r\nfor all".
TEST_F(NotificationTest, ANulInTheTextHidesNothingAfterIt) {
    NotificationDialog dialog{{"Tollan Studios", "tolstd", "43", std::string("Sale\0starts today\nfor all", 25), W}};
    Window d = 0;
    ui.dialogScripts[IDD_NOTIFICATION] = [&d](Window opened, DialogLogic&) {
        d = opened;
        return -1;
    };
    ui.runDialog(IDD_NOTIFICATION, W, dialog);
    EXPECT_EQ(ui.text(d, IDC_NOTIFY_TEXT), "Sale starts today\r\nfor all");
}

// Ticking shows one exclamation box owned by the dialog. Unticking adds no second box.
TEST_F(NotificationDialogTest, TickingExplainsUntickingSaysNothing) {
    open();
    tick(true);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].owner, d);
    EXPECT_EQ(ui.boxes[0].text, kNotice);
    EXPECT_EQ(ui.boxes[0].caption, "Notifications");
    EXPECT_EQ(ui.boxes[0].style, kMbIconExclamation);
    tick(false);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.endedDialogs.empty()) << "ticking does not end the dialog";
    EXPECT_TRUE(settings.values.empty()) << "ticking alone stores nothing";
}

// The continue button and kIdCancel both end the dialog with 0, but the id "43" is written only
// when the box was ticked. Because the key is made absent first, the ticked cases show that the
// write creates it.
TEST_F(NotificationDialogTest, ContinueEscAndTheCloseBoxStoreTheIdOnlyWhenTicked) {
    struct Case {
        int command;
        bool ticked;
    } cases[] = {{IDC_NOTIFY_CONTINUE, true}, {IDC_NOTIFY_CONTINUE, false}, {kIdCancel, true},
                 {kIdCancel, false}};
    for (const Case& c : cases) {
        restart();
        makeStoreReady();
        settings.keyExists = false;  // the first write creates the key
        open();
        if (c.ticked) tick(true);
        EXPECT_TRUE(dialog.onCommand(d, c.command, kBnClicked));
        EXPECT_EQ(ui.endedDialogs[d], 0) << c.command;
        if (c.ticked) {
            EXPECT_EQ(settings.values[kRemembered], "43") << c.command;
        } else {
            EXPECT_EQ(settings.values.count(kRemembered), 0u) << c.command;
        }
    }
}

// Commands other than the hide box, continue and cancel return false and end nothing. With
// settings made unwritable, a ticked continue still ends the dialog with 0, and the box count
// stays at one, so the failed write goes unreported.
TEST_F(NotificationDialogTest, AFailedWriteIsNotReportedAndNothingElseEndsTheDialog) {
    open();
    EXPECT_FALSE(dialog.onCommand(d, IDC_NOTIFY_TEXT, 0x0100));  // EN_SETFOCUS
    EXPECT_FALSE(dialog.onCommand(d, 1, kBnClicked));           // IDOK: no such button
    EXPECT_TRUE(ui.endedDialogs.empty());
    tick(true);
    settings.writable = false;
    dialog.onCommand(d, IDC_NOTIFY_CONTINUE, kBnClicked);
    EXPECT_EQ(ui.boxes.size(), 1u) << "only the notice of the tick";
    EXPECT_EQ(ui.endedDialogs[d], 0);
}

TEST_F(NotificationTest, HiddenOnceShownAgainOnlyForANewerId) {
    // Three starts: hide 42; 42 again shows nothing; 43 shows.
    transport.reply(kNotifyPath, "        42News");
    // The script acts as the customer: it ticks the hide box, clicks it, then continues, so the
    // first check both shows 42 and stores it.
    ui.dialogScripts[IDD_NOTIFICATION] = [this](Window d, DialogLogic& logic) {
        ui.check(d, IDC_NOTIFY_HIDE, true);
        logic.onCommand(d, IDC_NOTIFY_HIDE, kBnClicked);
        logic.onCommand(d, IDC_NOTIFY_CONTINUE, kBnClicked);
        return -1;
    };
    checkStoreNotification(W);
    ASSERT_TRUE(shown());
    EXPECT_EQ(settings.values[kRemembered], "42");

    // Clearing here means the shown() below looks only at the second check's dialogs.
    ui.dialogs.clear();
    checkStoreNotification(W);
    EXPECT_FALSE(shown());

    transport.reply(kNotifyPath, "        43Newer");
    checkStoreNotification(W);
    EXPECT_TRUE(shown());
    // nextDialog - 1 is the window of the last dialog the fake UI opened, which here is the one
    // for 43.
    EXPECT_EQ(ui.text(ui.nextDialog - 1, IDC_NOTIFY_TEXT), "Newer");
}

// Asked for at the program's start, the notification never makes the window
// wait: it is shown once the window has painted and the reply is there,
// whichever comes last, and only once.
TEST_F(NotificationTest, TheNotificationAskedForAtTheStartIsShownOnceItHasArrived) {
    transport.reply(kNotifyPath, "        42News");
    // While the path is in onItsWay, the reply is held back, so neither the first paint nor
    // kCheckNotifications can show it.
    transport.onItsWay.insert(kNotifyPath);
    // Starts the fetch for W and names the message W will get when the reply has come.
    startNotification(W, kNotificationArrived);
    mainWindowFirstPaint();
    mainWindowOwnMessage(kCheckNotifications);
    EXPECT_FALSE(shown());
    EXPECT_EQ(transport.finishes, 0) << "the window does not wait for it";
    transport.onItsWay.clear();
    // Once the reply is released, kNotificationArrived shows the dialog. Repeating either message
    // afterwards adds no dialog and no request, leaving one of each.
    mainWindowOwnMessage(kNotificationArrived);
    EXPECT_TRUE(shown());
    mainWindowOwnMessage(kNotificationArrived);
    mainWindowOwnMessage(kCheckNotifications);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(transport.count(kNotifyPath), 1);
}

// Two first paints post kCheckNotifications to W only once. The fetch and the dialog both wait
// until that message is handled.
TEST_F(NotificationTest, TheFirstPaintOnlyPostsTheCheckWhichRunsOnceFromTheMessage) {
    transport.reply(kNotifyPath, "        42News");
    mainWindowFirstPaint();
    mainWindowFirstPaint();
    EXPECT_EQ(ui.posted, (std::vector<std::pair<Window, int>>{{W, kCheckNotifications}}));
    EXPECT_TRUE(transport.requests.empty()) << "nothing is fetched inside the paint";
    EXPECT_FALSE(shown());

    mainWindowOwnMessage(kCheckNotifications);
    EXPECT_EQ(transport.count(kNotifyPath), 1);
    EXPECT_TRUE(shown());
}

}  // namespace

}  // namespace orvane::test
