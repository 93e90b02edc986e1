/*
 * Renders the main window's login header, file status lines and button states from the session,
 * catalogue, cart and download state. applyButtons gathers ProgramFacts and applies the
 * mainButtons rule; applyDownloadButtons does the same for Download File and Cancel. refreshLogin
 * runs the login flow and greets the account by name. refreshFileStatus asks fileStatus about the
 * chosen file and records its path in the downloads state. Callers run these again whenever the
 * state they read changes.
 */
#include "app/main_view.h"

#include "account/login.h"
#include "account/purchases.h"
#include "account/session.h"
#include "app/button_rules.h"
#include "main_window_ids.h"
#include "app/panel_mode.h"
#include "app/window_state.h"
#include "base/display_text.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/detail_panel.h"
#include "commerce/cart.h"
#include "download/download_state.h"
#include "download/flow.h"
#include "download/records.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {
Ui& ui() { return *platform().ui; }
Window mainWin() { return windows().mainWindow; }
}  // namespace

void applyButtons() {
    const SessionState& s = session();
    const CatalogState& c = catalog();
    ProgramFacts facts;
    // Being logged in is not enough. The buttons treat the customer as signed in only once the
    // header has greeted them, which refreshLogin marks with welcomeShown.
    facts.signedIn = s.loggedIn && s.welcomeShown;
    // Listed means in the list: a catalogue whose products all fail the
    // listing rules (a reply of noise) offers nothing to buy either.
    facts.productsListed = !c.products.empty() && ui().listCount(mainWin(), IDC_PRODUCT_LIST) > 0;
    // Library mode means the panel shows an owned product, which turns Add to Cart and Apply
    // Coupon off.
    facts.ownedShown = windowState().panelMode == PanelMode::Library;
    facts.cartCount = cartCount();
    facts.startingUp = windowState().startupRunning;
    const MainButtons b = mainButtons(facts);
    const Window w = mainWin();
    ui().enable(w, IDC_LOGIN, b.login);
    ui().enable(w, IDC_LOGOUT, b.logout);
    ui().enable(w, IDC_EDIT_ACCOUNT, b.editAccount);
    ui().enable(w, IDC_ADD_TO_CART, b.addToCart);
    ui().enable(w, IDC_APPLY_COUPON, b.applyCoupon);
    ui().enable(w, IDC_CHECKOUT, b.checkout);
    ui().enable(w, IDC_BUNDLE_PRICING, b.bundlePricing);
    for (int id : {IDC_PRODUCT_SUPPORT, IDC_PRODUCT_TITLE, IDC_PRODUCT_INFO}) ui().enable(w, id, b.productDetails);
}

void applyDownloadButtons() {
    const DownloadButtons b = downloadButtons(windowState().fileReady, downloadUnderway());
    // What goes off goes off first: the two are never usable at once.
    if (b.download) ui().enable(mainWin(), IDC_CANCEL_DOWNLOAD, b.cancel);
    ui().enable(mainWin(), IDC_DOWNLOAD, b.download);
    if (!b.download) ui().enable(mainWin(), IDC_CANCEL_DOWNLOAD, b.cancel);
}

LoginOutcome refreshLogin() {
    SessionState& s = session();
    // The flow's result is kept only to tell an unreachable store from a failed login when no
    // greeting follows.
    const int result = loginFlow(LoginMode::Login, s.loginEmail);
    bool greeted = false;
    if (s.loggedIn) {
        s.welcomeName = cutTo(s.userName, kWelcomeNameChars);
        // A login whose account name cuts to nothing gets no greeting and is reported as not
        // logged in.
        if (!s.welcomeName.empty()) {
            ui().setText(mainWin(), IDC_LOGIN_HEADER, welcomeHeader(s.welcomeName));
            s.welcomeShown = true;
            greeted = true;
        }
    }
    if (!greeted) ui().setText(mainWin(), IDC_LOGIN_HEADER, "You are not logged in.");
    applyButtons();
    if (greeted) return LoginOutcome::Greeted;
    // A greeting wins over the flow's result. Otherwise only kPurchasesUnreachable reports the
    // store as unreachable, and every other result reports not logged in.
    return result == kPurchasesUnreachable ? LoginOutcome::StoreUnreachable : LoginOutcome::NotLoggedIn;
}

std::string welcomeHeader(const std::string& welcomeName) {
    return "Welcome " + displayText(welcomeName, {kWelcomeNameChars, 1});
}

void greetAccount() {
    SessionState& s = session();
    s.welcomeName = cutTo(s.userName, kWelcomeNameChars);
    // Tests userName, not the cut name. With no name, the header keeps its current text, while
    // welcomeName is still replaced.
    if (!s.userName.empty()) ui().setText(mainWin(), IDC_LOGIN_HEADER, welcomeHeader(s.welcomeName));
}

void showStatusLine() {
    const bool multi = catalog().multiFile;
    // Hides the other line first and then shows the one for this product, so exactly one of the
    // two status lines is visible.
    ui().show(mainWin(), multi ? IDC_FILE_STATUS : IDC_FILE_STATUS_MULTI, false);
    ui().show(mainWin(), multi ? IDC_FILE_STATUS_MULTI : IDC_FILE_STATUS, true);
}

void refreshFileStatus() {
    CatalogState& c = catalog();
    const Window w = mainWin();
    if (c.multiFile && ui().comboSelected(w, IDC_FILE_BOX) == 0) {
        // Several files and none chosen yet: the prompt goes into the line
        // that is shown for such a product.
        ui().setText(w, IDC_FILE_STATUS_MULTI, kSelectFileStatus);
        showStatusLine();
        return;
    }
    // fileStatus gives the text, the file's path and whether Open File is usable. The path is
    // recorded in the downloads state even when Open File stays off.
    const FileStatus status = fileStatus(c.selected, c.multiFile, c.fileEntries);
    downloads().downloadedFilePath = status.path;
    ui().enable(w, IDC_OPEN_FILE, status.openEnabled);
    ui().setText(w, c.multiFile ? IDC_FILE_STATUS_MULTI : IDC_FILE_STATUS, status.text);
    showStatusLine();
    // While the panel's row is the last row shown, the progress label keeps its text. Otherwise it
    // goes back to Download Progress.
    if (windowState().panelRow != c.lastShownRow) ui().setText(w, IDC_PROGRESS_TEXT, "Download Progress");
}

}  // namespace orvane
