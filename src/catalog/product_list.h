// The product list (owned products first) and the categories of the box
// above it, computed here; the main window fills its controls from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_set.h"

namespace orvane {

// One list row: the product it was made from and its price column as it was
// when the list was built (a coupon applied later changes the panel, not the
// row). The name and category columns are read from the product when shown.
// A catalogue of tens of thousands of products has as many rows: a row is
// three numbers, its price text one of the list's few distinct ones.
struct ListRow {
    std::int32_t product = -1;  // index into catalog().products
    std::uint32_t price = 0;    // position of its price text in the list's prices
    bool owned = false;         // listed among the customer's products: "* " before the name
};

struct ProductListModel {
    std::vector<ListRow> rows;
    TextSet prices;  // the price column's texts, each once
    // Every product that passed the listing rules, filtered out or not, in
    // the order met: the category box is offered its first category (and
    // takes each category once). Products, not texts: a catalogue may bring
    // as many categories as products.
    std::vector<std::int32_t> offered;
};

// The rows for a category filter ("All Categories", "My Library" or a
// category; empty lists everything).
ProductListModel buildProductList(const std::string& filter);

// The text of a row's column as the list shows it (0 name, 1 category,
// 2 price); empty for a row whose product is no longer listed.
std::string listCell(const ProductListModel& list, const ListRow& row, int column);

// The text before the first "," of a categories field.
std::string_view firstCategory(std::string_view categories);

}  // namespace orvane
