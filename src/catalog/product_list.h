// The product list (owned products first) and the categories of the box
// above it, computed here; the main window fills its controls from them.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// One list row: its three column texts and the product it was made from.
struct ListRow {
    std::string name, category, price;
    int product = -1;  // index into catalog().products
};

struct ProductListModel {
    std::vector<ListRow> rows;
    // The first category of every product that passed the listing rules,
    // in the order met, filtered out or not (duplicates included).
    std::vector<std::string> categories;
};

// The rows for a category filter ("All Categories", "My Library" or a
// category; empty lists everything).
ProductListModel buildProductList(const std::string& filter);

// The text before the first "," of a categories field.
std::string firstCategory(const std::string& categories);

}  // namespace orvane
