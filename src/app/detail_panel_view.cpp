#include "main_window_ids.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/panel_mode.h"
#include "app/window_state.h"
#include "base/file_name.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/detail_panel.h"
#include "commerce/cart.h"
#include "commerce/commerce_state.h"
#include "download/download_state.h"
#include "net/store_request.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

void drawProductPicture(const std::string& bytes) {
    Ui& ui = *platform().ui;
    WindowState& view = windowState();
    const Window w = windows().mainWindow;
    ui.loadPicture(bytes, w, view.productPicture);
    view.productPicture.x = 0;
    view.productPicture.y = 0;
    ui.drawPicture(view.productPicture, w, IDC_PICTURE);
}

// The product picture, fetched in plain mode off the window's thread: the
// area is cleared at once and the picture drawn when it arrives, so that
// selecting products never waits for a picture (the latest selection wins).
// No address gives the empty picture.
void showPicture(const std::string& url) {
    WindowState& view = windowState();
    if (!url.empty() && url == view.pictureUrl && view.pictureFetch) return;  // still on its way
    view.pictureFetch.reset();
    view.pictureUrl = url;
    drawProductPicture(std::string());
    if (url.empty()) return;
    view.pictureFetch =
        startExchange(plainExchange(url, {}, ExchangeKind::Picture), windows().mainWindow, kPictureArrived);
}

}  // namespace

void productPictureArrived() {
    WindowState& view = windowState();
    if (!view.pictureFetch || !view.pictureFetch->done()) return;
    const ExchangeResult result = finishExchange(view.pictureFetch.get());
    view.pictureFetch.reset();
    drawProductPicture(result.reply);
}

void refreshDetailPanel() {
    Ui& ui = *platform().ui;
    WindowState& view = windowState();
    CatalogState& c = catalog();
    const Window w = windows().mainWindow;

    const int row = ui.listSelected(w, IDC_PRODUCT_LIST);
    if (row < 0) return;
    view.panelRow = row;
    if (c.selectedIndex >= 0 && row == c.lastShownRow) return;
    c.lastShownRow = c.selectedIndex < 0 ? 0 : row;

    // A row that leads to no product leaves the panel and the selected
    // product as they were, so that the buttons still act on what is shown.
    const int index = view.rows.product(row);
    if (index < 0 || index >= static_cast<int>(c.products.size())) return;

    ui.check(w, IDC_BUNDLE_PRICING, false);
    ui.show(w, IDC_BUNDLE_PRICING, false);
    const DetailPanelModel model = describeProduct(index, cartState(c.products[index].productId()) != kNotInCart);
    commerce().removeMode = model.removeMode ? 1 : 0;

    ui.setText(w, IDC_PRODUCT_TITLE, model.title);
    ui.setText(w, IDC_FOLDER_TEXT, downloads().downloadFolder);
    ui.show(w, IDC_FILE_BOX, false);
    // The file box is refilled (or hidden) for every product: a file chosen
    // for the previous product must not make the same name look already
    // chosen for this one.
    view.lastFileChoice.clear();

    if (model.owned) {
        if (model.multiFile) {
            ui.comboClear(w, IDC_FILE_BOX);
            for (const std::string& entry : model.fileBoxEntries) ui.comboAdd(w, IDC_FILE_BOX, entry);
            ui.comboSelect(w, IDC_FILE_BOX, 0);
            showStatusLine();
            ui.show(w, IDC_FILE_BOX, true);
        }
        setPanelMode(PanelMode::Library);
        view.fileReady = model.singleFileReady;
        applyDownloadButtons();
        ui.setText(w, IDC_FILE_STATUS_MULTI, kSelectFileStatus);
        showStatusLine();
        if (!model.multiFile) refreshFileStatus();
    } else {
        setPanelMode(PanelMode::Store);
        ui.setText(w, IDC_FILE_STATUS, "File Status: Not downloaded");
        showStatusLine();
        if (model.offerShown) {
            ui.setText(w, IDC_BUNDLE_PRICING, literalCaption(model.offerCaption));
            ui.show(w, IDC_BUNDLE_PRICING, true);
        }
    }
    applyButtons();

    ui.setText(w, IDC_ORDER_LINK, model.orderText);
    ui.setText(w, IDC_PRODUCT_INFO, model.summary);
    ui.setText(w, IDC_SALE_LINE, model.saleLine);
    // A product in the cart shows the price its item is charged at.
    std::string charged;
    if (model.removeMode && cartItemPrice(c.selected.productId, charged) == 0)
        ui.setText(w, IDC_ADD_TO_CART, "Remove ($" + charged + ")");
    else
        ui.setText(w, IDC_ADD_TO_CART, model.buyCaption);
    showPicture(model.pictureUrl);
}

void chooseFile() {
    Ui& ui = *platform().ui;
    WindowState& view = windowState();
    CatalogState& c = catalog();
    const Window w = windows().mainWindow;

    const int index = ui.comboSelected(w, IDC_FILE_BOX);
    if (index > 0) {
        // The whole entry: the chosen name becomes part of the file's path.
        c.selected.files = ui.comboItem(w, IDC_FILE_BOX, index);
        if (c.selected.files == view.lastFileChoice) return;
        view.lastFileChoice = c.selected.files;
        view.fileReady = isSafeFileName(c.selected.files);
        applyDownloadButtons();
        ui.setText(w, IDC_PROGRESS_TEXT, "Download Progress");
        refreshFileStatus();
        return;
    }
    view.lastFileChoice.clear();
    ui.setText(w, IDC_FILE_STATUS_MULTI, kSelectFileStatus);
    ui.setText(w, IDC_PROGRESS_TEXT, "Download Progress");
    ui.enable(w, IDC_OPEN_FILE, false);
    view.fileReady = false;
    applyDownloadButtons();
    showStatusLine();
}

}  // namespace orvane
