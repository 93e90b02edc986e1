#include "app/main_window.h"

#include "account/login.h"
#include "account/session.h"
#include "main_window_ids.h"
#include "app/main_view.h"
#include "app/panel_mode.h"
#include "app/store_startup.h"
#include "app/window_state.h"
#include "base/file_name.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "commerce/cart.h"
#include "commerce/cart_commands.h"
#include "commerce/commerce_state.h"
#include "commerce/coupons.h"
#include "download/download_state.h"
#include "download/flow.h"
#include "net/store_request.h"
#include "net/store_state.h"
#include "notify/notification.h"
#include "platform/dpi.h"
#include "platform/message_box_styles.h"
#include "platform/settings.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

Ui& ui() { return *platform().ui; }
Window mainWin() { return windows().mainWindow; }

// Exit and the close box. While the store works on a purchase, its outcome is
// not known yet: the customer is told so, and asked, before the program ends.
void quit() {
    if (commerce().purchaseInFlight &&
        ui().messageBox(mainWin(),
                        "Your purchase is being processed by the store and its outcome is not known yet. If you quit "
                        "now, please check your e-mail for a receipt before you buy again.\n\nDo you want to quit "
                        "anyway?",
                        "Purchase in Progress", kMbYesNo | kMbIconExclamation, nullptr) != kIdYes)
        return;
    ui().postQuit(0);
}

void login() {
    const LoginOutcome outcome = refreshLogin();
    if (outcome == LoginOutcome::Greeted) {
        catalog().lastShownRow = -1;
        runStoreStartup();
    } else if (outcome == LoginOutcome::StoreUnreachable) {
        ui().messageBox(mainWin(), kStoreUnreachable, nullptr, kMbIconExclamation, nullptr);
    } else {
        ui().messageBox(mainWin(), "Error: Could not login with the information entered.", nullptr, kMbIconExclamation,
                        nullptr);
    }
}

void logout() {
    const Window w = mainWin();
    if (ui().messageBox(w,
                        "Are you sure you want to log out? Any products in your cart or discounts applied will be "
                        "lost.",
                        "Logout Confirmation", kMbYesNo, nullptr) != kIdYes)
        return;
    ui().setText(w, IDC_LOGIN_HEADER, "You are not logged in. Please select the Login button.");
    setPanelMode(PanelMode::Store);
    ui().setText(w, IDC_CHECKOUT, "Checkout (0) Items");
    session().welcomeName.clear();
    session().loginEmail.clear();
    cartClear();
    std::string unused;
    loginFlow(LoginMode::Logout, unused);
    session().welcomeShown = false;
    applyButtons();
    catalog().selectedIndex = -1;
    refreshDetailPanel();
    runStoreStartup();
}

void editAccount() {
    std::string unused;
    loginFlow(LoginMode::Account, unused);
    greetAccount();
}

void chooseDownloadFolder() {
    const Window w = mainWin();
    if (ui().messageBox(w,
                        "If you change the default folder path you will need to restart this application for the "
                        "settings to take effect. Would you like to proceed?",
                        "Change Folder Path", kMbYesNo, nullptr) != kIdYes)
        return;
    std::string folder;
    if (!ui().browseFolder(w, "Select a folder...", folder) || folder.empty()) return;
    if (folder.size() > kSettingMaxChars) {
        // Stored, it could never be read back: the next start would silently
        // use the default folder after this run ended for nothing.
        ui().messageBox(w,
                        "The path of the selected folder is too long to be kept (at most 254 characters). Please "
                        "select a folder with a shorter path.",
                        "Change Folder Path", kMbIconExclamation, nullptr);
        return;
    }
    if (writeSetting(cutTo(folder, 259), "FolderPath") != kSettingStored) return;
    ui().messageBox(w,
                    "Your default Orvane Agent download folder has been successfully set. We will now close this "
                    "application.\r\n\r\nPlease restart this application for the settings to take effect.",
                    "Folder Successfully Set", kMbOk, nullptr);
    ui().postQuit(0);
}

std::string vendorFolder() { return downloads().downloadFolder + "\\OrvanePurchase\\" + store().identity.vendorId; }

void openFileFolder() {
    if (ui().shellOpen(mainWin(), vendorFolder()) <= 32) ui().shellOpen(mainWin(), downloads().downloadFolder);
}

void openDownloadedFile() {
    const std::string& name = catalog().selected.files;
    std::string file = vendorFolder() + "\\" + name;
    Files& files = *platform().files;
    // The name comes from the store: only a plain name of the product folder
    // is opened, never a path that leads elsewhere.
    if (isSafeFileName(name) && files.exists(file) && files.size(file) > 0) {
        ui().shellOpen(mainWin(), file);
        return;
    }
    ui().messageBox(mainWin(), "There was an error locating the product download. Please re-download the software.",
                    nullptr, kMbIconExclamation, nullptr);
}

void openProductSupport() {
    const std::string& url = catalog().selected.supportUrl;
    // The address comes from the store: anything but a web page (a local
    // program or file) is not handed to the shell.
    if (isWebAddress(url)) ui().shellOpen(0, url);
}

// The cart's commands. While the cart dialog or checkout is open they are not
// carried out: the cart those dialogs show must not change behind them. A
// click on the Bundle Pricing box then leaves the box as it was.
void cartCommand(int id) {
    CommerceHost& host = mainWindowCommerceHost();
    if (commerce().cartDialogsOpen) {
        if (id == IDC_BUNDLE_PRICING) ui().check(mainWin(), id, !ui().isChecked(mainWin(), id));
        return;
    }
    switch (id) {
    case IDC_ADD_TO_CART:
        addToCartClicked(host);
        break;
    case IDC_CHECKOUT:
        checkoutClicked(host);
        break;
    case IDC_APPLY_COUPON:
        applyCoupon(host);
        break;
    case IDC_BUNDLE_PRICING:
        bundlePricingClicked(host);
        break;
    default:
        break;
    }
}

}  // namespace

bool isWebAddress(const std::string& text) {
    std::string lower = toLower(text.substr(0, 8));
    return startsWith(lower, "http://") || startsWith(lower, "https://");
}

bool mainWindowCommand(int id, int code) {
    // While the program waits for the store, only Exit and the close box act:
    // anything else would start work in the middle of work.
    if (exchangeWaiting() && id != IDC_EXIT && id != 2) return true;
    switch (id) {
    case 2:
    case IDC_EXIT:
        quit();
        return true;
    case IDC_LOGIN:
        if (session().loginDialogOpen != 1 && !commerce().cartDialogsOpen) login();
        return true;
    case IDC_LOGOUT:
        if (!commerce().cartDialogsOpen) logout();
        return true;
    case IDC_EDIT_ACCOUNT:
        if (session().loginDialogOpen != 1 && !commerce().cartDialogsOpen) editAccount();
        return true;
    case IDC_DOWNLOAD:
        downloadFile();
        return true;
    case IDC_CANCEL_DOWNLOAD:
        cancelDownload();
        return true;
    case IDC_OPEN_FILE:
        openDownloadedFile();
        return true;
    case IDC_SELECT_FOLDER:
        chooseDownloadFolder();
        return true;
    case IDC_OPEN_FOLDER:
        openFileFolder();
        return true;
    case IDC_PRODUCT_SUPPORT:
        openProductSupport();
        return true;
    case IDC_ADD_TO_CART:
    case IDC_CHECKOUT:
    case IDC_APPLY_COUPON:
    case IDC_BUNDLE_PRICING:
        cartCommand(id);
        return true;
    case IDC_CATEGORY_BOX:
        if (code == kCbnSelChange) categoryChanged();
        return true;
    case IDC_FILE_BOX:
        if (code == kCbnSelChange) chooseFile();
        return true;
    default:
        return false;
    }
}

bool mainWindowNotify(int id, int code) {
    if (id == IDC_PRODUCT_LIST && code == kLvnItemChanged) {
        if (exchangeWaiting()) return true;
        if (!windowState().fillingList) refreshDetailPanel();
        return true;
    }
    return false;
}

void mainWindowTimer(int id) {
    if (id == IDT_DOWNLOAD_POLL) downloadTick();
}

void loadLogo() {
    std::string url = cutTo(storeBase() + "/vendors/" + store().identity.vendorId + "/" + "logo_s.png", 99);
    windowState().logoFetch = startExchange(plainExchange(url, {}, ExchangeKind::Picture), mainWin(), kLogoArrived);
}

namespace {

// The logo's fetch has ended: a logo that came is drawn; one that did not leaves its place empty.
void logoArrived() {
    WindowState& view = windowState();
    if (!view.logoFetch || !view.logoFetch->done()) return;
    const ExchangeResult result = finishExchange(view.logoFetch.get());
    view.logoFetch.reset();
    view.logoPicture.owner = mainWin();
    ui().loadPicture(result.reply, mainWin(), view.logoPicture);
    placeLogo();
    ui().repaint(mainWin());
}

}  // namespace

void placeLogo() {
    const int dpi = ui().dpi(mainWin());
    windowState().logoPicture.x = scaleToDpi(10, dpi);
    windowState().logoPicture.y = scaleToDpi(4, dpi);
}

void mainWindowFirstPaint() {
    if (windowState().notificationsChecked) return;
    windowState().notificationsChecked = true;
    ui().postToSelf(mainWin(), kCheckNotifications);
}

namespace {

// The notification comes after the painted, filled window and never makes
// the window wait: until both the start-up is done and the reply is there,
// nothing happens; the last of the two calls this again.
void notificationDue() {
    WindowState& view = windowState();
    if (!view.notificationsChecked || view.notificationDone || view.startupRunning) return;
    // Done before the dialog opens: its own message loop may bring the other
    // of the two calls.
    view.notificationDone = true;
    if (!checkStoreNotification(mainWin())) view.notificationDone = false;  // again when it arrives
}

}  // namespace

void mainWindowOwnMessage(int message) {
    switch (message) {
    case kCheckNotifications:
    case kNotificationArrived:
        notificationDue();
        break;
    case kPictureArrived:
        productPictureArrived();
        break;
    case kLogoArrived:
        logoArrived();
        break;
    default:
        break;
    }
}

}  // namespace orvane
