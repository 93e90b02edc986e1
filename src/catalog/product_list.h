// The product list (owned products first) and the categories of the box
// above it, computed here; the main window fills its controls from them.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// One list row: the product it was made from and its price column as it was
// when the list was built (a coupon applied later changes the panel, not the
// row). The name and category columns are read from the product when shown.
struct ListRow {
    int product = -1;    // index into catalog().products
    bool owned = false;  // listed among the customer's products: "* " before the name
    std::string price;
};

struct ProductListModel {
    std::vector<ListRow> rows;
    // The first category of every product that passed the listing rules,
    // filtered out or not, each once, in the order first met.
    std::vector<std::string> categories;
};

// The rows for a category filter ("All Categories", "My Library" or a
// category; empty lists everything).
ProductListModel buildProductList(const std::string& filter);

// The text of a row's column as the list shows it (0 name, 1 category,
// 2 price); empty for a row whose product is no longer listed.
std::string listCell(const ListRow& row, int column);

// The text before the first "," of a categories field.
std::string firstCategory(const std::string& categories);

}  // namespace orvane
