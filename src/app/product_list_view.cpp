#include "main_window_ids.h"
#include "app/main_view.h"
#include "app/window_state.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/product_list.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

void fillProductList(const std::string& filter) {
    Ui& ui = *platform().ui;
    WindowState& view = windowState();
    CatalogState& c = catalog();
    const Window w = windows().mainWindow;

    ProductListModel model = buildProductList(filter);

    // Selection changes while the rows are rebuilt would each refresh the
    // detail panel (and fetch a picture); the fill refreshes it once instead.
    view.fillingList = true;
    ui.listClear(w, IDC_PRODUCT_LIST);
    view.rows.rows = std::move(model.rows);
    view.rows.rows.shrink_to_fit();  // the model reserved a row for every product
    ui.listShowRows(w, IDC_PRODUCT_LIST, static_cast<int>(view.rows.rows.size()), view.rows);
    for (const std::string& category : model.categories) {
        if (view.categoriesShown.insert(category).second) ui.comboAdd(w, IDC_CATEGORY_BOX, category);
    }
    // selectedIndex is left to the panel's refresh below, which sets it to the
    // product of the row it shows: coupons and Add to Cart act on that index.
    // A fill that lists no row leaves the panel, and so the index, as it was.

    ui.focus(w, IDC_PRODUCT_LIST);
    ui.listSelect(w, IDC_PRODUCT_LIST, 0);
    view.fillingList = false;
    c.lastShownRow = -1;
    refreshDetailPanel();
}

void categoryChanged() {
    Ui& ui = *platform().ui;
    const Window w = windows().mainWindow;
    int index = ui.comboSelected(w, IDC_CATEGORY_BOX);
    std::string text = index >= 0 ? cutTo(ui.comboItem(w, IDC_CATEGORY_BOX, index), 99) : std::string();
    fillProductList(text);
}

}  // namespace orvane
