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
    // The categories the box does not hold yet go in at the end, all in one
    // call: a catalogue may bring thousands. The box holds what the set
    // beside it holds, in the same order.
    const std::size_t held = view.categoriesShown.size();
    for (std::int32_t product : model.offered)
        view.categoriesShown.insert(firstCategory(c.products[static_cast<std::size_t>(product)].field(6)));
    // What the set grew into and does not use goes back before the box takes
    // its copies (which then reuse it).
    if (view.categoriesShown.size() != held) view.categoriesShown.shrinkToFit();
    ui.comboAddAll(w, IDC_CATEGORY_BOX, view.categoriesShown, held);
    std::vector<std::int32_t>().swap(model.offered);
    view.rows.list = std::move(model);
    view.rows.list.rows.shrink_to_fit();  // the model reserved a row for every product
    ui.listShowRows(w, IDC_PRODUCT_LIST, static_cast<int>(view.rows.list.rows.size()), view.rows);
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
