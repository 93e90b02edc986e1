// The main window's own values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/panel_mode.h"
#include "base/text_set.h"
#include "catalog/product_list.h"
#include "platform/platform.h"
#include "platform/picture.h"

namespace orvane {

// The product list's rows, as its control asks for their cells.
struct ProductRows : ListCells {
    ProductListModel list;  // the products it offered the category box are not kept
    std::string cell(int row, int column) const override {
        return row >= 0 && row < static_cast<int>(list.rows.size())
                   ? listCell(list, list.rows[static_cast<std::size_t>(row)], column)
                   : std::string();
    }
    // The product of a row (index into the products); -1 for none.
    int product(int row) const {
        return row >= 0 && row < static_cast<int>(list.rows.size()) ? list.rows[static_cast<std::size_t>(row)].product
                                                                     : -1;
    }
};

struct WindowState {
    bool listPrepared = false;  // the list's columns and the fixed categories are in place
    // While the list is being filled, its selection notifications do not
    // refresh the panel; the fill refreshes it once at the end.
    bool fillingList = false;
    bool notificationsChecked = false;  // the first paint asked for the notification check
    bool notificationDone = false;      // the notification was checked (and shown when due)
    bool startupRunning = false;        // store start-up is under way
    std::string lastFileChoice;  // the file last chosen in the file box
    int panelRow = -1;           // the list row the detail panel read last
    // The panel shows an owned product with a file that can be downloaded
    // (one file, or a chosen entry of several): Download File may be used
    // when no download is under way.
    bool fileReady = false;
    PanelMode panelMode = PanelMode::Store;
    // The list's rows (the control asks them for its cells): each leads to
    // exactly the product it was filled from, whatever the names.
    ProductRows rows;
    // The category box's entries, kept beside it so that a fill asks no
    // control whether a category is there yet.
    TextSet categoriesShown;
    PictureRecord logoPicture;
    PictureRecord productPicture;
    // The pictures on their way: the selected product's (the latest selection
    // wins; the fetch of one selected before is abandoned) and the logo.
    std::unique_ptr<PendingExchange> pictureFetch;
    std::string pictureUrl;
    std::unique_ptr<PendingExchange> logoFetch;
};

WindowState& windowState();

}  // namespace orvane
