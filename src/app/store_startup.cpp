#include "app/store_startup.h"

#include "account/login.h"
#include "account/remembered_login.h"
#include "app/agent_state.h"
#include "main_window_ids.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/window_state.h"
#include "app/panel_mode.h"
#include "platform/dpi.h"
#include "platform/message_box_styles.h"
#include "platform/settings.h"
#include "catalog/catalogue.h"
#include "notify/notification.h"
#include "commerce/cart.h"
#include "base/text.h"

namespace orvane {

namespace {

// The store this program serves, as fixed arrays (zero-padded).
const char kVendorName[34] = "Tollan Studios";
const char kVendorId[6] = {'t', 'o', 'l', 's', 't', 'd'};
const char kVendorPassword[8] = {'m', '2', 'q', 'd', '8', 'v', '6', '1'};

constexpr const char* kEmptyStore =
    "There are no products in this store at the moment, so nothing can be listed. Please try again later.";

}  // namespace

std::string mainWindowTitle() {
    return cutTo("Orvane Tamo-Agent for " + store().identity.vendorName + store().versionText, 199);
}

std::string identityText(const char* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != '\0') text += bytes[i];
    return text;
}

int vendorLogin(const std::string& vendorName, const std::string& vendorId, const std::string& vendorPassword) {
    if (vendorName.empty() || vendorId.size() < 6 || vendorPassword.empty()) return -1;
    try {
        store().vendorParams = "&vendor=" + formEncode(vendorName) + "&vendorid=" + vendorId + "&vendorpwd=" +
                         vendorPassword + "&channel=" + "0";
        if (!usableCredentials(session().email, session().password)) readRememberedLogin();
        store().currencySymbol = "$";
        if (!store().storeReady) cartClear();
        store().storeReady = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

bool prepareStore() {
    Ui& ui = *platform().ui;
    store().identity.vendorName = identityText(kVendorName, sizeof kVendorName);
    store().identity.vendorId = identityText(kVendorId, sizeof kVendorId);
    store().identity.vendorPassword = identityText(kVendorPassword, sizeof kVendorPassword);

    if (vendorLogin(store().identity.vendorName, store().identity.vendorId, store().identity.vendorPassword) != 1) {
        ui.messageBox(0, "Error: Could not initialize cart.", nullptr, kMbIconExclamation, nullptr);
        ui.postQuit(0);
        return false;
    }
    ui.setTitle(windows().mainWindow, mainWindowTitle());
    return true;
}

void startStoreRequests() {
    startCatalogue();
    loadLogo();
    startNotification(windows().mainWindow, kNotificationArrived);
}

bool windowComesFirst() { return usableCredentials(session().email, session().password); }

void runStoreStartup() {
    Ui& ui = *platform().ui;
    const Window w = windows().mainWindow;
    struct Running {
        Running() { windowState().startupRunning = true; }
        ~Running() { windowState().startupRunning = false; }
    } running;

    if (!prepareStore()) return;
    // The catalogue needs no login: it is on its way while the login is
    // checked. Until it is listed, the list and its categories wait.
    startCatalogue();
    ui.enable(w, IDC_PRODUCT_LIST, false);
    ui.enable(w, IDC_CATEGORY_BOX, false);
    // A window shown before its first fill offers nothing of a product yet.
    if (!windowState().listPrepared) setPanelMode(PanelMode::Store);

    const LoginOutcome login = refreshLogin();
    switch (login) {
    case LoginOutcome::Greeted:
        break;
    case LoginOutcome::NotLoggedIn:
        ui.messageBox(w,
                      "We could not log you into your Orvane account. Please select the Login option in the main "
                      "screen.",
                      nullptr, kMbIconExclamation, nullptr);
        break;
    case LoginOutcome::StoreUnreachable:
        ui.messageBox(w, kStoreUnreachable, nullptr, kMbIconExclamation, nullptr);
        break;
    }

    std::string folder;
    readSetting("FolderPath", folder);
    downloads().downloadFolder = !folder.empty() ? folder : ui.appDataFolder();

    // A store found unreachable costs one wait, not one per request.
    catalog().productCount = fetchCatalogue(login != LoginOutcome::StoreUnreachable);
    if (catalog().productCount == kCatalogueOutdatedClient) {
        ui.messageBox(w,
                      "You are using an outdated version of this application. Please get the latest version and try "
                      "again.",
                      "New Version Required", kMbIconExclamation, nullptr);
        ui.postQuit(0);
        return;
    }
    if (catalog().productCount == kCatalogueErrorPage) {
        ui.messageBox(w,
                      "There are currently no products configured for the selected store, or the store may be "
                      "disabled.",
                      "No Products Available", kMbIconExclamation, nullptr);
        ui.postQuit(0);
        return;
    }
    if (catalog().productCount == kCatalogueEmpty || catalog().productCount == kCatalogueUnreachable) {
        setPanelMode(PanelMode::Store);
        applyButtons();
        // An empty list is explained: a store that did not answer, or one
        // that has nothing to offer right now. (The customer's library is
        // listed from the catalogue, so it cannot be shown either.)
        if (catalog().productCount == kCatalogueEmpty)
            ui.messageBox(w, kEmptyStore, nullptr, kMbIconInformation, nullptr);
        else if (login != LoginOutcome::StoreUnreachable)
            ui.messageBox(w, kStoreUnreachable, nullptr, kMbIconExclamation, nullptr);
    }

    ui.setTitle(w, mainWindowTitle());

    catalog().products.clear();

    if (!windowState().listPrepared) {
        for (const char* fixed : {"All Categories", "My Library", "------"}) {
            ui.comboAdd(w, IDC_CATEGORY_BOX, fixed);
            windowState().categoriesShown.insert(fixed);
        }
    }
    ui.comboSelect(w, IDC_CATEGORY_BOX, 0);

    ui.listClear(w, IDC_PRODUCT_LIST);
    if (!windowState().listPrepared) {
        ui.listSetExtendedStyle(w, IDC_PRODUCT_LIST, 0x21);
        const int dpi = ui.dpi(w);
        ui.listAddColumn(w, IDC_PRODUCT_LIST, "Product", scaleToDpi(380, dpi));
        ui.listAddColumn(w, IDC_PRODUCT_LIST, "Category", scaleToDpi(98, dpi));
        ui.listAddColumn(w, IDC_PRODUCT_LIST, "Price", scaleToDpi(62, dpi));
    }

    catalog().products.reserve(catalog().catalogue.size());
    for (int i = 0; i < catalog().productCount && i < static_cast<int>(catalog().catalogue.size()); ++i)
        catalog().products.push_back(ProductEntry::fromRecord(catalog().catalogue[i]));

    fillProductList("");

    // Nothing listed (no product, or none that the listing rules show, as
    // from a reply of noise): the panel has nothing to sell or download.
    if (catalog().productCount < 1 || ui.listCount(w, IDC_PRODUCT_LIST) == 0) {
        setPanelMode(PanelMode::Store);
        ui.show(w, IDC_BUNDLE_PRICING, false);
        applyButtons();
    }

    // The fill selected and showed the first row; the list keeps the focus.
    ui.enable(w, IDC_PRODUCT_LIST, true);
    ui.enable(w, IDC_CATEGORY_BOX, true);
    ui.focus(w, IDC_PRODUCT_LIST);
    ui.listSelect(w, IDC_PRODUCT_LIST, 0);
    windowState().listPrepared = true;
    windowState().startupRunning = false;
    applyButtons();
    // A notification check that came during the start-up comes now, after
    // the filled window has painted.
    if (windowState().notificationsChecked && !windowState().notificationDone) ui.postToSelf(w, kCheckNotifications);
}

}  // namespace orvane
