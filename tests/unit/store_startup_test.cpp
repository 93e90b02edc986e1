/*
 * Drives the program's start-up against a scripted fake store. One responder answers catalogue,
 * purchases and picture requests from the fixture's rows and accounts, and scripts answer the
 * login dialog by typing, pressing Login or pressing Cancel. Each test sets rows, remembered
 * credentials or faults, runs runStoreStartup or a main-window command, then checks the list's
 * rows and columns, message boxes, settings and the requests sent. The list's item-changed
 * notification goes to mainWindowNotify, so selecting a row updates the product panel. restart()
 * replaces the responder, so a helper carries it across when a case needs the same store.
 */
#include "app/store_startup.h"

#include <tuple>

#include "account/login.h"
#include "account/login.h"
#include "account/remembered_login.h"
#include "commerce/commerce_state.h"
#include "platform/message_box_styles.h"
#include "platform/settings.h"
#include "login_dialog_ids.h"
#include "main_window_ids.h"
#include "app/main_window.h"
#include "catalog/product_list.h"
#include "app/main_view.h"
#include "fakes.h"
#include "base/text.h"
#include "orvane_config.h"
#include "store_replies.h"

namespace orvane::test {

namespace {

// Every window check in this file is on the main window.
constexpr Window W = FakeUi::kMain;

// A store answering the catalogue, purchases and picture requests, with the
// list view's item-changed notification wired to the main window as in the
// program.
class StoreTest : public AgentTest {
protected:
    // Catalogue rows that the responder turns into a reply with catalogueReply.
    std::vector<ProductRow> rows;
    std::map<std::string, std::string> accounts;  // e-mail -> purchases reply
    // When not empty, this is sent as the catalogue reply in place of the rows.
    std::string catalogueOverride;
    // When set, every request gets an empty answer: the store answered, but with nothing.
    bool networkDown = false;

    void SetUp() override {
        AgentTest::SetUp();
        // The demo account owns own1 and a purchase written as LEG1.
        accounts["demo@orvane.test"] =
            purchasesReply("Dana Demo", {purchaseRecord("own1", "Owned One"), purchaseRecord("LEG1", "Old Classic")});
        accounts["empty@orvane.test"] = "Error: 2*Erin Empty*x*0.0700*1";
        // The responder reads the action at the start of the request body. A purchases request
        // succeeds only for a known e-mail with demopass1; any other gets Error:1.
        transport.responder = [this](const FakeTransport::Request& r) -> std::string {
            if (networkDown) return {};
            if (startsWith(r.body, "action=catalog"))
                return catalogueOverride.empty() ? catalogueReply(rows) : catalogueOverride;
            if (startsWith(r.body, "action=getpurchases")) {
                // The e-mail must sit right after &email= and before &password=, so one address
                // cannot match inside another; the password must be followed by '&'.
                for (const auto& [email, reply] : accounts)
                    if (r.body.find("&email=" + email + "&password=") != std::string::npos &&
                        r.body.find("&password=demopass1&") != std::string::npos)
                        return reply;
                return "Error:1";
            }
            // Any .jpg or .png address is a picture and gets the same small body.
            if (r.url.find(".jpg") != std::string::npos || r.url.find(".png") != std::string::npos) return "IMG";
            return {};
        };
        // Selecting a row in the fake list calls the main window's handler, as the real
        // notification would.
        ui.onListItemChanged = [](Window, int id) { mainWindowNotify(id, kLvnItemChanged); };
    }

    // The login dialog answered by typing credentials and pressing Login.
    void loginDialogTypes(const std::string& email, const std::string& password) {
        // The values are captured by copy because the script runs later, inside the dialog of
        // runStoreStartup.
        ui.dialogScripts[IDD_LOGIN] = [this, email, password](Window d, DialogLogic& logic) {
            ui.setText(d, IDC_LOGIN_EMAIL, email);
            ui.setText(d, IDC_LOGIN_PASSWORD, password);
            // Pressing Login runs the dialog's own handling, which checks the values and may ask
            // the store.
            logic.onCommand(d, IDC_LOGIN_OK, kBnClicked);
            return 0;
        };
    }

    void loginDialogCancels() {
        ui.dialogScripts[IDD_LOGIN] = [](Window d, DialogLogic& logic) {
            logic.onCommand(d, IDC_LOGIN_CANCEL, kBnClicked);
            return 0;
        };
    }

    // The texts of column c for every row, in row order: 0 is the name, 1 the category, 2 the
    // price.
    std::vector<std::string> column(int c) {
        std::vector<std::string> texts;
        for (const auto& r : ui.at(W, IDC_PRODUCT_LIST).rows) texts.push_back(r[c]);
        return texts;
    }
    // restart() for a table case, keeping the scripted store.
    void restartKeepingResponder() {
        // restart() replaces the responder, so it is copied out and put back.
        auto responder = transport.responder;
        restart();
        transport.responder = responder;
    }
    int purchasesRequests() {
        int n = 0;
        for (const auto& r : transport.requests)
            if (startsWith(r.body, "action=getpurchases")) ++n;
        return n;
    }
    // Counts only .jpg addresses, so the .png logo is not counted as a product picture.
    int pictureRequests() {
        int n = 0;
        for (const auto& r : transport.requests)
            if (r.url.find(".jpg") != std::string::npos) ++n;
        return n;
    }
    // The message that follows a cancelled login dialog, and also a store that answers the login
    // check with nothing.
    const char* kCouldNotLogIn =
        "We could not log you into your Orvane account. Please select the Login option in the main screen.";
};

// A listed product row; the defaults give a priced, visible product in Games.
ProductRow row(const std::string& id, const std::string& name, const std::string& price = "19.99",
               const std::string& categories = "Games") {
    ProductRow r;
    r.id = id;
    r.name = name;
    r.price = price;
    r.categories = categories;
    return r;
}

}  // namespace

TEST_F(StoreTest, FirstRunTitlesTheWindowAndPreparesTheListOnce) {
    rows = {row("p1", "Puzzle Box")};
    loginDialogCancels();
    // Two start-ups run, so columns and fixed category entries must be added only once.
    runStoreStartup();
    runStoreStartup();
    EXPECT_EQ(ui.titles[W], "Orvane Tamo-Agent for Tollan Studios (Version 2.0.2.9");
    auto& list = ui.at(W, IDC_PRODUCT_LIST);
    ASSERT_EQ(list.columns.size(), 3u);
    EXPECT_EQ(list.columns[0], (std::pair<std::string, int>{"Product", 380}));
    EXPECT_EQ(list.columns[2], (std::pair<std::string, int>{"Price", 62}));
    EXPECT_EQ(list.extendedStyle, 0x21u);
    // The fixed entries come first, then the catalogue's categories.
    EXPECT_EQ(ui.at(W, IDC_CATEGORY_BOX).items,
              (std::vector<std::string>{"All Categories", "My Library", "------", "Games"}));
    EXPECT_EQ(ui.at(W, IDC_CATEGORY_BOX).selectedItem, 0);
    // The space in the vendor's name is sent as '+'.
    EXPECT_EQ(store().vendorParams, "&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0");
}

TEST_F(StoreTest, ListColumnsFollowTheScreenResolution) {
    struct Case {
        int dpi;
        std::vector<int> widths;
    } cases[] = {{96, {380, 98, 62}}, {120, {475, 123, 78}}, {144, {570, 147, 93}}, {192, {760, 196, 124}}};
    for (const Case& c : cases) {
        restart();
        rows = {row("p1", "Puzzle Box")};
        loginDialogCancels();
        // Set before the start-up, which reads the resolution when it adds the columns.
        ui.screenDpi = c.dpi;
        runStoreStartup();
        std::vector<int> widths;
        for (const auto& column : ui.at(W, IDC_PRODUCT_LIST).columns) widths.push_back(column.second);
        EXPECT_EQ(widths, c.widths) << c.dpi;
    }
}

TEST_F(StoreTest, TheLogoIsPlacedAtTheScreenResolution) {
    for (auto [dpi, x, y] : {std::tuple{96, 10, 4}, std::tuple{144, 15, 6}, std::tuple{192, 20, 8}}) {
        restart();
        ui.screenDpi = dpi;
        // The logo is answered as a plain request to the vendor's path.
        transport.reply("/vendors/tolstd/logo_s.png", "LOGO");
        loadLogo();
        EXPECT_EQ(windowState().logoPicture.x, 0) << "drawn when it arrives";
        // The picture arrives as a posted message; delivering it places the logo at 10,4 scaled by
        // dpi/96, so 15,6 at 144 dpi.
        deliverPosted();
        EXPECT_EQ(windowState().logoPicture.x, x) << dpi;
        EXPECT_EQ(windowState().logoPicture.y, y) << dpi;
    }
}

TEST_F(StoreTest, IdentityTextDropsEveryZeroByte) {
    // The array is longer than the text, and its trailing zero bytes are dropped too.
    const char name[34] = "Tollan Studios";
    const char joined[8] = {'a', 'b', '\0', 'c', 'd', '\0', '\0', 'e'};
    EXPECT_EQ(identityText(name, sizeof name), "Tollan Studios");
    // Zeros inside the buffer are dropped instead of ending the text, so eight bytes with three
    // zeros give five letters.
    EXPECT_EQ(identityText(joined, sizeof joined), "abcde");
}

TEST_F(StoreTest, VendorLoginChecksItsArguments) {
    // A different vendor id (tolst), an empty name or an empty password gives -1 and leaves the
    // store not ready.
    EXPECT_EQ(vendorLogin("Tollan Studios", "tolst", "pw"), -1);
    EXPECT_EQ(vendorLogin("", "tolstd", "pw"), -1);
    EXPECT_EQ(vendorLogin("Tollan Studios", "tolstd", ""), -1);
    EXPECT_FALSE(store().storeReady);
    // A stale cart entry planted before the first successful login.
    commerce().cart[3].productId = "stale";
    EXPECT_EQ(vendorLogin("Tollan Studios", "tolstd", "pw"), 1);
    EXPECT_TRUE(store().storeReady);
    EXPECT_EQ(store().currencySymbol, "$");
    EXPECT_EQ(commerce().cart[3].productId, "");  // the first login empties the cart
    commerce().cart[3].productId = "kept";
    vendorLogin("Tollan Studios", "tolstd", "pw");
    EXPECT_EQ(commerce().cart[3].productId, "kept");
    // vendorLogin sends nothing to the store.
    EXPECT_TRUE(transport.requests.empty());
}

// The requests that need no login go out with the program's start; the
// login check runs while the catalogue is on its way, and the first start-up
// takes that catalogue instead of asking again.
TEST_F(StoreTest, TheCatalogueGoesOutBeforeTheLoginCheckAndIsAskedOnce) {
    rows = {row("p1", "Puzzle Box")};
    remember("demo@orvane.test", "demopass1");
    ASSERT_TRUE(prepareStore());
    EXPECT_TRUE(windowComesFirst()) << "a remembered login needs no dialog before the window";
    startStoreRequests();
    // Wraps the scripted store to check, when the purchases request is sent, that the list and
    // category box are disabled.
    transport.responder = [this, store = transport.responder](const FakeTransport::Request& r) {
        if (startsWith(r.body, "action=getpurchases")) {
            EXPECT_FALSE(ui.enabled(W, IDC_PRODUCT_LIST)) << "the list waits for the start-up";
            EXPECT_FALSE(ui.enabled(W, IDC_CATEGORY_BOX));
        }
        return store(r);
    };
    runStoreStartup();
    std::vector<std::string> sent;
    for (const auto& r : transport.requests)
        sent.push_back(r.secure ? r.body.substr(0, r.body.find('&')) : "plain " + FakeTransport::pathOf(r.url));
    EXPECT_EQ(sent, (std::vector<std::string>{"action=catalog", "plain /vendors/tolstd/logo_s.png",
                                              "plain /orvanepurchase1.asp", "action=getpurchases",
                                              "plain /vendors/tolstd/p1/product_main.jpg"}));
    // After the start-up, the list holds the product and both controls are enabled again.
    EXPECT_EQ(column(0), std::vector<std::string>{"Puzzle Box"});
    EXPECT_TRUE(ui.enabled(W, IDC_PRODUCT_LIST));
    EXPECT_TRUE(ui.enabled(W, IDC_CATEGORY_BOX));
}

// A start-up that found the store unreachable does not wait a second time:
// a catalogue still on its way then is given up.
TEST_F(StoreTest, AStoreFoundUnreachableCostsOneWait) {
    rows = {row("p1", "Puzzle Box")};
    remember("demo@orvane.test", "demopass1");
    // The catalogue goes out first (and does not end); the login check runs out of time.
    transport.fault("/orvanepurchase1.asp", ExchangeOutcome::Answered);
    transport.fault("/orvanepurchase1.asp", ExchangeOutcome::Deadline);
    ASSERT_TRUE(prepareStore());
    transport.onItsWay.insert("/orvanepurchase1.asp");  // the catalogue does not end either
    runStoreStartup();
    // Two requests went to the store path, the catalogue and the login check, with no retry after
    // the time-out.
    EXPECT_EQ(transport.count("/orvanepurchase1.asp"), 2);
    EXPECT_EQ(transport.finishes, 1) << "only the login check was waited for";
    // One unreachable message appears, and the list stays empty but enabled.
    EXPECT_EQ(ui.boxCount(kStoreUnreachable), 1);
    EXPECT_TRUE(column(0).empty());
    EXPECT_TRUE(ui.enabled(W, IDC_PRODUCT_LIST));
}

TEST_F(StoreTest, RememberedLoginLogsInWithoutTheDialog) {
    rows = {row("p1", "Puzzle Box"), row("own1", "Owned One")};
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    // No login dialog was shown.
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(session().loggedIn);
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    EXPECT_FALSE(ui.enabled(W, IDC_LOGIN));
    EXPECT_TRUE(ui.enabled(W, IDC_LOGOUT));
    EXPECT_TRUE(ui.enabled(W, IDC_EDIT_ACCOUNT));
    EXPECT_EQ(session().loginEmail, "demo@orvane.test");
    // The owned product is listed first, with its mark, ahead of the catalogue's first product.
    EXPECT_EQ(column(0), (std::vector<std::string>{"* Owned One", "Puzzle Box"}));
}

// Remembered values that are too short, or a protected password that does not
// open (sealed for another user, or damaged), are no credentials: the login
// dialog, and no message of its own.
TEST_F(StoreTest, UnusableRememberedValuesOpenTheLoginDialog) {
    rows = {row("p1", "Puzzle Box")};
    struct Case {
        std::string email, password;
        std::string sealedFor = "dana";
        bool damaged = false;
    } cases[] = {{"a@b.c", "demopass1"},
                 {"demo@orvane.test", "demopa1"},
                 {"demo@orvane.test", "demopass1", "alex"},
                 {"demo@orvane.test", "demopass1", "dana", true}};
    for (const Case& c : cases) {
        remember(c.email, c.password);
        // The protected value that remember() wrote is overwritten, so each case controls who it
        // is sealed for and whether it is damaged.
        std::string& stored = settings.binary["protectedpassword"];
        stored = FakeProtection::seal(c.sealedFor, c.password);
        // Flipping the lowest bit of the last byte damages the seal.
        if (c.damaged) stored.back() ^= 1;
        // The cases share one fixture without restart, so the dialog and box lists are cleared;
        // the request check below covers every case run so far.
        ui.dialogs.clear();
        ui.boxes.clear();
        loginDialogCancels();
        runStoreStartup();
        ASSERT_EQ(ui.dialogs.size(), 1u) << c.email;
        EXPECT_EQ(ui.dialogs[0].templateId, IDD_LOGIN);
        // Cancelling leaves the not-logged-in header.
        EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "You are not logged in.");
        ASSERT_EQ(ui.boxes.size(), 1u) << "only the one that follows Cancel";
        EXPECT_EQ(ui.boxCount(kCouldNotLogIn), 1);
        EXPECT_EQ(session().password, "") << "no password held";
        for (const auto& r : transport.requests) EXPECT_FALSE(startsWith(r.body, "action=getpurchases"));
    }
}

// A login remembered by an earlier version logs in; from then on only the
// protected form is stored, and the next start logs in from it.
TEST_F(StoreTest, ALoginRememberedByAnEarlierVersionIsStoredProtectedAfterItLogsIn) {
    rows = {row("own1", "Owned One")};
    // Only the e-mail and the scrambled password are stored.
    rememberScrambled("demo@orvane.test", "demopass1");
    runStoreStartup();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    // After the accepted login the scrambled form is gone, and only the e-mail and the protected
    // password remain.
    EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"email", "demo@orvane.test"}}));
    EXPECT_EQ(settings.binary, (std::map<std::string, std::string>{{"protectedpassword", sealed("demopass1")}}));

    // The settings are copied across restart(), which would otherwise reset them.
    const FakeSettings stored = settings;
    restart();
    settings = stored;
    runStoreStartup();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    // The second start checks the store once, using the protected password.
    EXPECT_EQ(purchasesRequests(), 1);
}

// A login that cannot be remembered (here: the password cannot be protected)
// stores nothing; the customer is told, in plain words, and stays logged in
// for this run. The longest password the dialog takes is remembered.
TEST_F(StoreTest, ALoginThatCannotBeRememberedIsNotStoredAndTheCustomerIsTold) {
    rows = {row("own1", "Owned One")};
    auto store = transport.responder;
    // This store accepts any e-mail and password for the purchases check, so only remembering the
    // login can fail.
    transport.responder = [store](const FakeTransport::Request& r) -> std::string {
        if (startsWith(r.body, "action=getpurchases")) return "success*Lee Long*x*0.07*1";
        return store(r);
    };
    for (bool protectable : {true, false}) {
        restartKeepingResponder();
        protection.available = protectable;
        loginDialogTypes("long@orvane.test", std::string(149, 'p'));
        runStoreStartup();
        EXPECT_TRUE(session().loggedIn) << protectable;
        if (protectable) {
            // The long password is stored sealed, and no message appears.
            EXPECT_EQ(settings.binary["protectedpassword"], sealed(std::string(149, 'p')));
            EXPECT_TRUE(ui.boxes.empty());
        } else {
            EXPECT_TRUE(settings.empty()) << "neither half of the login";
            ASSERT_EQ(ui.boxes.size(), 1u);
            // The caption and the text are both checked exactly.
            EXPECT_EQ(ui.boxes[0].caption, "Stay Logged In");
            EXPECT_EQ(ui.boxes[0].text,
                      "You are logged in, but this login cannot be remembered on this computer. You will be asked "
                      "to log in at the next start.");
        }
    }
}

TEST_F(StoreTest, ASettingsKeyThatCanBeNeitherOpenedNorCreatedStoresNothing) {
    settings.keyExists = false;
    settings.creatable = false;
    session().email = "demo@orvane.test";
    session().password = "demopass1";
    EXPECT_EQ(saveRememberedLogin(), 0);
    // writeSetting gives 0 as well, so both calls report a key that can neither be opened nor
    // created the same way.
    EXPECT_EQ(writeSetting("C:\\Games", "FolderPath"), 0);
    EXPECT_TRUE(settings.values.empty());
}

TEST_F(StoreTest, LoginDialogWithStayLoggedInRemembersThePassword) {
    rows = {row("own1", "Owned One")};
    loginDialogTypes("demo@orvane.test", "demopass1");
    runStoreStartup();
    EXPECT_TRUE(session().loggedIn);
    // The dialog's login is stored: the e-mail as text and the password sealed.
    EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"email", "demo@orvane.test"}}));
    EXPECT_EQ(settings.binary["protectedpassword"], sealed("demopass1"));
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    // No failure message follows a good dialog login.
    EXPECT_EQ(ui.boxCount(kCouldNotLogIn), 0);
}

TEST_F(StoreTest, ARejectedRememberedLoginIsForgotten) {
    rows = {row("p1", "Puzzle Box")};
    // A remembered password that the store refuses.
    remember("demo@orvane.test", "wrongpass1");
    loginDialogCancels();
    runStoreStartup();
    // The refused login is forgotten entirely.
    EXPECT_TRUE(settings.empty());
    // The dialog opens once, and Cancel leaves the user logged out.
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_FALSE(session().loggedIn);
}

TEST_F(StoreTest, AWrongPasswordInTheDialogSaysInvalidLoginAndStaysOpen) {
    rows = {row("p1", "Puzzle Box")};
    ui.dialogScripts[IDD_LOGIN] = [this](Window d, DialogLogic& logic) {
        ui.setText(d, IDC_LOGIN_EMAIL, "demo@orvane.test");
        ui.setText(d, IDC_LOGIN_PASSWORD, "wrongpass1");
        logic.onCommand(d, IDC_LOGIN_OK, kBnClicked);
        // A refused password keeps the dialog open for another try.
        EXPECT_EQ(ui.endedDialogs.count(d), 0u);  // still open
        ui.setText(d, IDC_LOGIN_PASSWORD, "short");
        logic.onCommand(d, IDC_LOGIN_OK, kBnClicked);
        logic.onCommand(d, IDC_LOGIN_CANCEL, kBnClicked);
        return 0;
    };
    runStoreStartup();
    // The first box answers the refused password, the second the too-short one.
    ASSERT_GE(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].caption, "Invalid Login");
    EXPECT_EQ(ui.boxes[0].style, 0x30u);
    EXPECT_EQ(ui.boxes[1].caption, "Invalid Account");
    EXPECT_EQ(ui.boxes[1].style, 0u);
    EXPECT_EQ(transport.count("/orvanepurchase1.asp") - 1, 1);  // the short password sent nothing
}

TEST_F(StoreTest, ForgotPasswordOpensTheStorePageAndTheDialogStaysOpen) {
    rows = {row("p1", "Puzzle Box")};
    ui.dialogScripts[IDD_LOGIN] = [this](Window d, DialogLogic& logic) {
        // onNotify returns true, marking the click as handled.
        EXPECT_TRUE(logic.onNotify(d, IDC_LOGIN_FORGOT, kNmClick));
        EXPECT_EQ(ui.endedDialogs.count(d), 0u);
        logic.onCommand(d, IDC_LOGIN_CANCEL, kBnClicked);
        return 0;
    };
    runStoreStartup();
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].first, 0u);  // no owner
    // The browser reaches the store by the address alone: the port is named
    // whenever the store does not use the standard one.
    const std::string port = config::storeHttpsPort == 443 ? "" : ":" + std::to_string(config::storeHttpsPort);
    EXPECT_EQ(ui.opened[0].second, std::string("https://") + config::storeHost + port + "/lostpwd.asp");
}

// A store that does not answer (no connection, a refused certificate, a
// time-out) says so; it never blames the login, which is kept.
TEST_F(StoreTest, ANetworkFailureAtStartKeepsTheCredentialsAndOpensNoDialog) {
    remember("demo@orvane.test", "demopass1");
    // offline makes requests fail without any answer, unlike networkDown, which answers with
    // nothing.
    transport.offline = true;
    runStoreStartup();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(session().email, "demo@orvane.test");
    EXPECT_EQ(session().password, "demopass1");
    // The remembered protected password is kept.
    EXPECT_EQ(settings.binary.count("protectedpassword"), 1u);
    EXPECT_FALSE(session().loggedIn);
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "You are not logged in.");
    EXPECT_EQ(ui.boxCount(kStoreUnreachable), 1);
    EXPECT_EQ(ui.boxCount(kCouldNotLogIn), 0) << "the login is not to blame";
    EXPECT_TRUE(ui.quits.empty());  // an empty store, not the end of the program

    // The Login button says the same, and opens no dialog.
    mainWindowCommand(IDC_LOGIN, kBnClicked);
    // A second unreachable message appears, no dialog opens, and the login stays stored.
    EXPECT_EQ(ui.boxCount(kStoreUnreachable), 2);
    EXPECT_EQ(ui.boxCount("Error: Could not login with the information entered."), 0);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(settings.binary.count("protectedpassword"), 1u);

    // A store that answers with nothing is another matter: it did answer.
    restart();
    remember("demo@orvane.test", "demopass1");
    // Here every request is answered with nothing; that counts against the login, but the login is
    // still not forgotten.
    networkDown = true;
    runStoreStartup();
    EXPECT_EQ(ui.boxCount(kCouldNotLogIn), 1);
    EXPECT_EQ(settings.binary.count("protectedpassword"), 1u);
}

TEST_F(StoreTest, TheLoginDialogSaysWhenTheStoreCannotBeReached) {
    transport.offline = true;
    ui.dialogScripts[IDD_LOGIN] = [this](Window dialog, DialogLogic& logic) {
        // Sets the fields directly on the fake controls instead of through setText.
        ui.at(dialog, IDC_LOGIN_EMAIL).text = "demo@orvane.test";
        ui.at(dialog, IDC_LOGIN_PASSWORD).text = "demopass1";
        logic.onCommand(dialog, IDC_LOGIN_OK, kBnClicked);
        EXPECT_EQ(ui.endedDialogs.count(dialog), 0u) << "the dialog stays open";
        return 0;
    };
    runStoreStartup();
    ASSERT_FALSE(ui.boxes.empty());
    // The first box explains that the store cannot be reached, under the login error caption.
    EXPECT_EQ(ui.boxes[0].text, kStoreUnreachable);
    EXPECT_EQ(ui.boxes[0].caption, "Login Error");
}

TEST_F(StoreTest, CatalogueFailuresThatEndTheProgram) {
    struct Case {
        std::string reply, caption;
    } cases[] = {{"err:version", "New Version Required"}, {"<!DOCTYPE html><p>down</p>", "No Products Available"}};
    for (const Case& c : cases) {
        remember("demo@orvane.test", "demopass1");
        catalogueOverride = c.reply;
        ui.boxes.clear();
        ui.quits.clear();
        runStoreStartup();
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, c.caption);
        EXPECT_EQ(ui.boxes[0].style, 0x30u);
        // Exactly one quit, with code 0.
        EXPECT_EQ(ui.quits, (std::vector<int>{0}));
    }
}

TEST_F(StoreTest, AnEmptyCatalogueLeavesNothingToBuy) {
    remember("demo@orvane.test", "demopass1");
    // An error reply stands for an empty catalogue.
    catalogueOverride = "Error:1";
    runStoreStartup();
    // The empty list is explained, once.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("no products in this store"), std::string::npos) << ui.boxes[0].text;
    EXPECT_TRUE(ui.at(W, IDC_PRODUCT_LIST).rows.empty());
    // Buying controls are disabled and bundle pricing is hidden, with no quit.
    for (int id : {IDC_ADD_TO_CART, IDC_APPLY_COUPON, IDC_CHECKOUT}) EXPECT_FALSE(ui.enabled(W, id)) << id;
    EXPECT_FALSE(ui.visible(W, IDC_BUNDLE_PRICING));
    EXPECT_TRUE(ui.quits.empty());
    for (int id : {IDC_PRODUCT_SUPPORT, IDC_PRODUCT_TITLE, IDC_PRODUCT_INFO}) EXPECT_FALSE(ui.enabled(W, id)) << id;

    // A later run that lists products makes them usable again.
    catalogueOverride.clear();
    // The rows take effect again because the override is now empty.
    rows = {row("p1", "Puzzle Box")};
    runStoreStartup();
    EXPECT_FALSE(ui.at(W, IDC_PRODUCT_LIST).rows.empty());
    for (int id : {IDC_PRODUCT_SUPPORT, IDC_PRODUCT_TITLE, IDC_PRODUCT_INFO, IDC_ADD_TO_CART, IDC_APPLY_COUPON})
        EXPECT_TRUE(ui.enabled(W, id)) << id;
}

// Found by the store fault suite: a catalogue of random bytes has products,
// but none that is listed; the panel kept its download buttons usable.
TEST_F(StoreTest, ACatalogueWithNothingListedLeavesNothingToBuyOrDownload) {
    remember("demo@orvane.test", "demopass1");
    ProductRow hidden = row("p1", "Puzzle Box");
    // hidden set to "Yes" keeps the row out of the list.
    hidden.hidden = "Yes";
    rows = {hidden};
    runStoreStartup();
    EXPECT_TRUE(ui.at(W, IDC_PRODUCT_LIST).rows.empty());
    // Every buying, download and product-panel control is disabled when nothing is listed.
    for (int id : {IDC_ADD_TO_CART, IDC_APPLY_COUPON, IDC_DOWNLOAD, IDC_CANCEL_DOWNLOAD, IDC_OPEN_FILE,
                   IDC_PRODUCT_SUPPORT, IDC_PRODUCT_TITLE, IDC_PRODUCT_INFO})
        EXPECT_FALSE(ui.enabled(W, id)) << id;
    EXPECT_FALSE(ui.visible(W, IDC_BUNDLE_PRICING));
    EXPECT_TRUE(ui.quits.empty());
}

// The greeting is one drawable line of the store's name, however it came.
TEST_F(StoreTest, TheGreetingShowsTheStoresNameOnOneDrawableLine) {
    struct Case {
        std::string name, header;
    } cases[] = {
        {std::string("Dana\0Demo", 9), "Welcome Dana Demo"},
        {"Dana\r\nDemo", "Welcome Dana..."},
        {std::string(200, 'e'), "Welcome " + std::string(149, 'e')},  // the name as the header holds it
    };
    // A NUL becomes a space, a line end cuts the name and adds '...', and a long name is cut to
    // 149 characters.
    for (const Case& c : cases) {
        restart();
        rows = {row("p1", "Puzzle Box")};
        // The account's reply carries the case's name and no purchases.
        accounts["demo@orvane.test"] = purchasesReply(c.name, {});
        remember("demo@orvane.test", "demopass1");
        runStoreStartup();
        EXPECT_TRUE(session().loggedIn) << c.header;
        EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), c.header);
    }
}

// Two products of one name, one owned: each row shows its own product; a name
// with a zero byte (which the list cuts) still leads to its product.
TEST_F(StoreTest, EachRowLeadsToTheProductItWasFilledFrom) {
    rows = {row("pix2", "Pixel Studio", "0.01"), row("own1", "Pixel Studio", "19.99"),
            row("nul1", std::string("Null\0Name", 9), "2.00")};
    accounts["demo@orvane.test"] = purchasesReply("Dana Demo", {purchaseRecord("own1", "Pixel Studio")});
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    ASSERT_EQ(column(0).size(), 3u);
    EXPECT_EQ(column(0)[0], "* Pixel Studio");
    // The first listed row is the owned own1, and the panel follows it.
    EXPECT_EQ(catalog().selected.productId, "own1");
    EXPECT_TRUE(ui.enabled(W, IDC_DOWNLOAD)) << "the owned product can be downloaded";

    // Row 1 is pix2, because rows after the owned block follow catalogue order.
    ui.listSelect(W, IDC_PRODUCT_LIST, 1);
    mainWindowNotify(IDC_PRODUCT_LIST, kLvnItemChanged);
    EXPECT_EQ(catalog().selected.productId, "pix2");
    // The button shows this row's own price, 0.01, not the price of the other row with the same
    // name.
    EXPECT_EQ(ui.text(W, IDC_ADD_TO_CART), "Add to Cart ($0.01)");
    EXPECT_FALSE(ui.enabled(W, IDC_DOWNLOAD));

    ui.listSelect(W, IDC_PRODUCT_LIST, 2);
    mainWindowNotify(IDC_PRODUCT_LIST, kLvnItemChanged);
    EXPECT_EQ(catalog().selected.productId, "nul1");
    // selectedIndex is the product's place in the catalogue, 2 for the third product.
    EXPECT_EQ(catalog().selectedIndex, 2);
}

// Coupons and Add to Cart act on selectedIndex: it must always be the product
// that the panel shows, after a fill and after a filter that lists nothing.
TEST_F(StoreTest, TheShownProductAndTheSelectedIndexAgree) {
    rows = {row("p1", "Puzzle Box", "19.99", "Puzzles"), row("t1", "Toolkit", "5.00", "Tools"),
            row("own1", "Owned One", "19.99", "Games")};
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    ASSERT_EQ(column(0)[0], "* Owned One");
    EXPECT_EQ(catalog().selectedIndex, 2) << "the owned product, listed first, is the third of the catalogue";
    EXPECT_EQ(ui.text(W, IDC_PRODUCT_TITLE), "Owned One");

    // Tools lists only Toolkit, the second product in the catalogue, so the index moves to 1.
    fillProductList("Tools");
    EXPECT_EQ(catalog().selectedIndex, 1);
    EXPECT_EQ(ui.text(W, IDC_PRODUCT_TITLE), "Toolkit");

    fillProductList("------");  // lists nothing: the panel keeps Toolkit
    EXPECT_TRUE(ui.at(W, IDC_PRODUCT_LIST).rows.empty());
    EXPECT_EQ(ui.text(W, IDC_PRODUCT_TITLE), "Toolkit");
    // An empty list leaves both the index and the panel on the last product shown.
    EXPECT_EQ(catalog().selectedIndex, 1);
    // The index still points at the product the panel shows.
    EXPECT_EQ(catalog().products[static_cast<std::size_t>(catalog().selectedIndex)].name(), "Toolkit");
}

TEST_F(StoreTest, DownloadFolderFromTheSettingOrApplicationData) {
    rows = {row("p1", "Puzzle Box")};
    loginDialogCancels();
    runStoreStartup();
    // With no FolderPath setting, the application-data folder is used.
    EXPECT_EQ(downloads().downloadFolder, ui.appData);
    settings.values["FolderPath"] = "D:\\Games";
    // A FolderPath setting takes over on the next start-up.
    runStoreStartup();
    EXPECT_EQ(downloads().downloadFolder, "D:\\Games");
}

TEST_F(StoreTest, ListingRules) {
    ProductRow hidden = row("hid1", "Hidden Owned");
    hidden.hidden = "Yes";
    ProductRow onSale = row("sale1", "Sale Item", "10.00", "Tools");
    onSale.salePrice = "12.00";  // the list shows the sale price whatever its value
    rows = {row("p1", "Puzzle Box", "19.99", "Puzzles,Games"), row("own1", "Owned One", "19.99", "Games"),
            row("b1", "Beta Thing", "beta"), row("fr1", "Freebie", "free"), row("leg1", "Old Classic", "legacy"),
            row("leg2", "Unowned Classic", "legacy"), hidden, onSale};
    accounts["demo@orvane.test"] = purchasesReply(
        "Dana Demo", {purchaseRecord("own1", "Owned One"), purchaseRecord("LEG1", "Old Classic"),
                      purchaseRecord("hid1", "Hidden Owned"), purchaseRecord("fr1", "Freebie")});

    // Not logged in: no owned block, beta shown as "Beta".
    loginDialogCancels();
    runStoreStartup();
    // Logged out: hidden, free and legacy rows are left out, and the beta row stays, with Beta
    // shown in place of its price.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Puzzle Box", "Owned One", "Beta Thing", "Sale Item"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"$19.99", "$19.99", "Beta", "$12.00"}));
    // Only the first of a product's categories is shown.
    EXPECT_EQ(column(1)[0], "Puzzles");

    // Logged in: owned first as "* " + name and "Library"; beta not owned is gone.
    remember("demo@orvane.test", "demopass1");
    // The held credentials are cleared, so the start-up logs in from the remembered ones.
    session().email.clear();
    session().password.clear();
    runStoreStartup();
    // Logged in: owned rows come first with "* " and Library. The owned legacy product joins them
    // while the unowned one stays out, and owned hidden and free products are still not listed.
    EXPECT_EQ(column(0), (std::vector<std::string>{"* Owned One", "* Old Classic", "Puzzle Box", "Sale Item"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Library", "Library", "$19.99", "$12.00"}));
    // The first row is selected after the fill.
    EXPECT_EQ(ui.at(W, IDC_PRODUCT_LIST).selectedRow, 0);
}

TEST_F(StoreTest, CategoryFiltersAndTheBoxNeverShrinksOrRepeats) {
    rows = {row("p1", "Puzzle Box", "19.99", "Puzzles,Games"), row("own1", "Owned One", "19.99", "Games"),
            row("t1", "Toolkit", "5.00", "Tools"), row("p2", "Second Puzzle", "3.00", "Puzzles")};
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    // The fixed entries, then the catalogue's categories in alphabetical order, each once.
    const std::vector<std::string> box{"All Categories", "My Library", "------", "Games", "Puzzles", "Tools"};
    EXPECT_EQ(ui.at(W, IDC_CATEGORY_BOX).items, box);

    struct Case {
        std::string filter;
        std::vector<std::string> names;
    } cases[] = {
        {"Games", {"* Owned One"}},  // "Puzzle Box" has Games only as its second category
        {"Puzzles", {"Puzzle Box", "Second Puzzle"}},
        {"My Library", {"* Owned One"}},
        {"------", {}},
        {"All Categories", {"* Owned One", "Puzzle Box", "Toolkit", "Second Puzzle"}},
    };
    for (const Case& c : cases) {
        // fillProductList refills the list with the filter, and the box's entries stay the same
        // after every fill.
        fillProductList(c.filter);
        EXPECT_EQ(column(0), c.names) << c.filter;
        EXPECT_EQ(ui.at(W, IDC_CATEGORY_BOX).items, box) << c.filter;
    }
    // Through the category box, as the user does it.
    ui.comboSelect(W, IDC_CATEGORY_BOX, 4);
    mainWindowCommand(IDC_CATEGORY_BOX, kCbnSelChange);
    EXPECT_EQ(column(0), (std::vector<std::string>{"Puzzle Box", "Second Puzzle"}));
}

TEST_F(StoreTest, RowTextsAreCutToTheirColumns) {
    // Names hold 100 characters in the catalogue, so the owned mark and a
    // name never exceed the name column (159); category and price do.
    rows = {row("p1", std::string(100, 'n'), "19.99", std::string(60, 'c'))};
    // A sale price far longer than the price column.
    rows[0].salePrice = "12345678901234567890.5";
    // Emptied so that the start-up fills products only from the catalogue reply.
    catalog().products.clear();
    loginDialogCancels();
    runStoreStartup();
    ASSERT_EQ(column(0).size(), 1u);
    EXPECT_EQ(column(0)[0].size(), 100u);
    // The category is cut to 49 characters.
    EXPECT_EQ(column(1)[0], std::string(49, 'c'));
    // The price text, currency sign included, is cut to 19 characters.
    EXPECT_EQ(column(2)[0], "$123456789012345678");
}

TEST_F(StoreTest, AFillCostsOneDetailRefreshAndOnePictureRequest) {
    // A thousand products spread over 37 categories.
    for (int i = 0; i < 1000; ++i)
        rows.push_back(row("p" + std::to_string(i), "Product " + std::to_string(i), "9.99",
                           "Category " + std::to_string(i % 37)));
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    EXPECT_EQ(ui.at(W, IDC_PRODUCT_LIST).rows.size(), 1000u);
    // Each fill refreshes the details once, so there is one picture request per fill whatever the
    // row count.
    EXPECT_EQ(pictureRequests(), 1);
    fillProductList("Category 5");
    EXPECT_EQ(pictureRequests(), 2);
    fillProductList("All Categories");
    EXPECT_EQ(pictureRequests(), 3);
}

TEST_F(StoreTest, LoginButtonRunsTheStartUpAgainOrSaysItFailed) {
    rows = {row("own1", "Owned One")};
    loginDialogCancels();
    runStoreStartup();
    ui.boxes.clear();
    mainWindowCommand(IDC_LOGIN, kBnClicked);  // cancelled again
    ASSERT_EQ(ui.boxes.size(), 1u);
    // A dialog cancelled from the Login button is reported in one box.
    EXPECT_EQ(ui.boxes[0].text, "Error: Could not login with the information entered.");
    EXPECT_EQ(ui.boxes[0].caption, "<null>");

    // Logging in through the button refreshes the list with the owned mark.
    loginDialogTypes("demo@orvane.test", "demopass1");
    mainWindowCommand(IDC_LOGIN, kBnClicked);
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    EXPECT_EQ(column(0), (std::vector<std::string>{"* Owned One"}));

    // loginDialogOpen marks a dialog already open; while it is set, Login and Edit Account do
    // nothing.
    session().loginDialogOpen = 1;  // a login dialog is already up
    std::size_t dialogs = ui.dialogs.size();
    const int checks = purchasesRequests();
    mainWindowCommand(IDC_LOGIN, kBnClicked);
    EXPECT_EQ(ui.dialogs.size(), dialogs);
    EXPECT_EQ(purchasesRequests(), checks) << "Login is ignored while a login dialog is up";
    mainWindowCommand(IDC_EDIT_ACCOUNT, kBnClicked);
    EXPECT_EQ(ui.dialogs.size(), dialogs) << "so is Edit Account";
}

TEST_F(StoreTest, LogoutAnsweredNoChangesNothingYesLogsOut) {
    rows = {row("own1", "Owned One"), row("p1", "Puzzle Box")};
    remember("demo@orvane.test", "demopass1");
    runStoreStartup();
    auto requests = transport.requests.size();

    ui.boxAnswers = {7};  // IDNO
    // Answering No sends no request, keeps the login and leaves the settings alone.
    mainWindowCommand(IDC_LOGOUT, kBnClicked);
    EXPECT_TRUE(session().loggedIn);
    EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "Welcome Dana Demo");
    EXPECT_EQ(settings.binary.count("protectedpassword"), 1u);
    EXPECT_EQ(transport.requests.size(), requests);
    EXPECT_EQ(ui.boxes.back().caption, "Logout Confirmation");
    EXPECT_EQ(ui.boxes.back().style, 4u);

    ui.boxAnswers = {6};  // IDYES
    // Yes logs out and runs the start-up again, which opens the login dialog.
    ui.dialogScripts[IDD_LOGIN] = [this](Window d, DialogLogic& logic) {
        // The header already says so while the start-up's login dialog is up.
        EXPECT_EQ(ui.text(W, IDC_LOGIN_HEADER), "You are not logged in. Please select the Login button.");
        logic.onCommand(d, IDC_LOGIN_CANCEL, kBnClicked);
        return 0;
    };
    // A cart entry that logging out must clear.
    commerce().cart[0].productId = "p1";
    mainWindowCommand(IDC_LOGOUT, kBnClicked);
    EXPECT_FALSE(session().loggedIn);
    // The remembered login is forgotten.
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(commerce().cart[0].productId, "");
    EXPECT_EQ(ui.dialogs.size(), 1u);
    // Without a login, the owned product is listed without its mark.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Owned One", "Puzzle Box"}));
    EXPECT_EQ(ui.at(W, IDC_CATEGORY_BOX).items.size(), 4u);  // fixed entries still once each
}

TEST_F(StoreTest, ProductSupportOpensOnlyWebAddresses) {
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"http://localhost:47080/support/p1", true},
        {"HTTPS://support.example/p1", true},
        {"C:\\Windows\\notepad.exe", false},
        {"file:///C:/Windows/notepad.exe", false},
        {"notepad.exe", false},
        {"httpx://odd", false},
        {"", false},
    };
    // Only http and https addresses, in any letter case, are opened; paths, file addresses, bare
    // names, other schemes and empty text open nothing.
    for (const Case& c : cases) {
        ui.opened.clear();
        catalog().selected.supportUrl = c.url;
        mainWindowCommand(IDC_PRODUCT_SUPPORT, kBnClicked);
        EXPECT_EQ(ui.opened.size(), c.opened ? 1u : 0u) << c.url;
        // The address is passed on unchanged.
        if (c.opened) EXPECT_EQ(ui.opened[0].second, c.url);
    }
}

TEST_F(StoreTest, ExitCloseAndEscQuitWithZero) {
    mainWindowCommand(IDC_EXIT, kBnClicked);
    mainWindowCommand(2, kBnClicked);
    // Both Exit and command 2 quit with code 0 and ask nothing.
    EXPECT_EQ(ui.quits, (std::vector<int>{0, 0}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StoreTest, QuittingWhileAPurchaseIsOnItsWayAsksFirst) {
    // A purchase on its way makes both quitting commands ask first; No keeps the program running
    // and Yes quits.
    commerce().purchaseInFlight = true;
    for (int command : {IDC_EXIT, 2}) {
        ui.boxAnswers = {kIdNo};
        mainWindowCommand(command, kBnClicked);
        EXPECT_TRUE(ui.quits.empty()) << command;
        ui.boxAnswers = {kIdYes};
        mainWindowCommand(command, kBnClicked);
        EXPECT_EQ(ui.quits, std::vector<int>{0}) << command;
        ui.quits.clear();
    }
    // Two questions per command, four in all; the first one's caption, style and text are checked.
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].caption, "Purchase in Progress");
    EXPECT_EQ(ui.boxes[0].style, kMbYesNo | kMbIconExclamation);
    EXPECT_NE(ui.boxes[0].text.find("outcome is not known yet"), std::string::npos);
}

TEST_F(StoreTest, WhileTheProgramWaitsForTheStoreOnlyExitAndCloseAct) {
    // While waitingNow is set, Select Folder and Logout show nothing, while Exit and command 2
    // still quit.
    transport.waitingNow = true;
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    mainWindowCommand(IDC_LOGOUT, kBnClicked);
    EXPECT_TRUE(ui.boxes.empty());
    mainWindowCommand(IDC_EXIT, kBnClicked);
    mainWindowCommand(2, kBnClicked);
    EXPECT_EQ(ui.quits, (std::vector<int>{0, 0}));
}

TEST_F(StoreTest, AFolderPathTooLongToReadBackIsRefusedWithAReason) {
    // Yes to the question shown before the folder browser.
    ui.boxAnswers = {6};
    ui.folderAnswers = {"D:\\" + std::string(251, 'f')};  // 254 characters: kept
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    EXPECT_EQ(settings.values["FolderPath"].size(), 254u);
    // A stored folder ends the program with one quit.
    EXPECT_EQ(ui.quits.size(), 1u);

    // 255 and 259 characters are refused: no quit, the 254-character folder stays, and a second
    // box says the path is too long.
    for (std::size_t length : {255u, 259u}) {
        ui.quits.clear();
        ui.boxes.clear();
        ui.boxAnswers = {6};
        ui.folderAnswers = {"E:\\" + std::string(length - 3, 'g')};
        mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
        EXPECT_TRUE(ui.quits.empty()) << length;
        EXPECT_EQ(settings.values["FolderPath"].size(), 254u) << "the old folder stays: " << length;
        // The first of the two boxes is the question answered Yes.
        ASSERT_EQ(ui.boxes.size(), 2u) << length;
        EXPECT_NE(ui.boxes[1].text.find("too long"), std::string::npos) << ui.boxes[1].text;
        EXPECT_EQ(ui.boxes[1].caption, "Change Folder Path");
    }
}

TEST_F(StoreTest, FolderChoiceStoresThePathAndQuits) {
    ui.boxAnswers = {6};
    ui.folderAnswers = {"D:\\Downloads"};
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    EXPECT_EQ(settings.values["FolderPath"], "D:\\Downloads");
    EXPECT_EQ(ui.boxes.back().caption, "Folder Successfully Set");
    EXPECT_EQ(ui.quits, (std::vector<int>{0}));

    // Cancelled browser, refused question, or a setting that cannot be stored: nothing.
    ui.quits.clear();
    ui.boxAnswers = {6};
    // An empty answer is a cancelled browser: nothing is stored and the program does not quit.
    ui.folderAnswers = {""};
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    ui.boxAnswers = {7};
    ui.folderAnswers = {"F:\\NotAsked"};
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    EXPECT_EQ(ui.folderAnswers.size(), 1u) << "No: the folder browser is not shown";
    ui.folderAnswers.clear();
    // A settings key that refuses writes keeps the old folder and does not quit.
    settings.writable = false;
    ui.boxAnswers = {6};
    ui.folderAnswers = {"E:\\Other"};
    mainWindowCommand(IDC_SELECT_FOLDER, kBnClicked);
    EXPECT_TRUE(ui.quits.empty());
    EXPECT_EQ(settings.values["FolderPath"], "D:\\Downloads");
}

TEST_F(StoreTest, OpenFileFolderFallsBackToTheDownloadFolder) {
    makeStoreReady();
    downloads().downloadFolder = "C:\\dl";
    // Opening the vendor's folder fails with result 2, so the download folder itself is opened as
    // the second attempt.
    ui.shellResults["C:\\dl\\OrvanePurchase\\tolstd"] = 2;  // file not found
    mainWindowCommand(IDC_OPEN_FOLDER, kBnClicked);
    ASSERT_EQ(ui.opened.size(), 2u);
    EXPECT_EQ(ui.opened[1].second, "C:\\dl");
}

TEST_F(StoreTest, OpenDownloadedFileNeedsANonEmptyFile) {
    makeStoreReady();
    downloads().downloadFolder = "C:\\dl";
    catalog().selected.files = "Setup.exe";
    // An empty file counts as missing: an error box appears and nothing is opened.
    files.files["C:\\dl\\OrvanePurchase\\tolstd\\Setup.exe"] = "";
    mainWindowCommand(IDC_OPEN_FILE, kBnClicked);
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_EQ(ui.boxCount("There was an error locating the product download. Please re-download the software."), 1);
    files.files["C:\\dl\\OrvanePurchase\\tolstd\\Setup.exe"] = "MZ";
    mainWindowCommand(IDC_OPEN_FILE, kBnClicked);
    ASSERT_EQ(ui.opened.size(), 1u);
    // A file with content is opened by its full path in the product folder.
    EXPECT_EQ(ui.opened[0].second, "C:\\dl\\OrvanePurchase\\tolstd\\Setup.exe");
}

}  // namespace orvane::test
