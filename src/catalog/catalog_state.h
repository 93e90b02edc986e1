// The catalogue as the store sent it, the products as listed, and the product
// shown in the detail panel. Owned by the catalogue subsystem.
#pragma once

#include <memory>
#include <vector>

#include "catalog/product_record.h"
#include "platform/platform.h"
#include "catalog/selected.h"

namespace orvane {

struct CatalogState {
    std::vector<ProductRecord> catalogue;
    std::vector<ProductEntry> products;  // index for index the products of catalogue
    bool catalogueLoaded = false;
    int productCount = 0;                // result of the last catalogue fetch
    int selectedIndex = 0;               // index into products of the shown product; -1 none
    SelectedProduct selected;
    int lastShownRow = -1;               // list row of the last panel refresh
    bool multiFile = false;
    std::vector<FileEntry> fileEntries;
    // The catalogue request on its way: started as early as the store is
    // known (it needs no login), taken by the next fetch.
    std::unique_ptr<PendingExchange> cataloguePending;
};

CatalogState& catalog();

}  // namespace orvane
