/*
 * Builds the product list model from the products in catalog().products, in two passes. The first
 * pass places listed, owned, non-free products with the price text "Library"; the second, skipped
 * for "My Library", places listed, unowned products priced "Beta" or "$" plus the sale or list
 * price. A row stores only the product's index and the position of its price text. listCell reads
 * the name and category from the product when the row is shown, so rows must be rebuilt whenever
 * catalog().products changes.
 */
#include "catalog/product_list.h"

#include "account/purchases.h"
#include "base/money.h"
#include "base/text.h"
#include "catalog/catalog_state.h"

namespace orvane {

namespace {

// Row texts live in fixed buffers of 160, 50 and 20 bytes: longer texts are cut.
constexpr std::size_t kNameColumn = 159;
constexpr std::size_t kCategoryColumn = 49;
constexpr std::size_t kPriceColumn = 19;

// substr clamps, so a text within capacity comes back whole.
std::string_view cutView(std::string_view text, std::size_t capacity) { return text.substr(0, capacity); }

// Appends the row when the filter lets it through, and offers its category
// either way.
void place(ProductListModel& model, const std::string& filter, int product, bool owned, std::string_view category,
           std::string_view price) {
    // An empty filter lets every row through; otherwise the product's first category must equal
    // the filter exactly.
    if (filter.empty() || filter == category) {
        // The row keeps the position that prices.add returns, so its price column points into the
        // model's texts.
        const auto position = static_cast<std::uint32_t>(model.prices.add(cutView(price, kPriceColumn)));
        model.rows.push_back({product, position, owned});
    }
    // A product is offered even when filtered out, so the category box still lists every category.
    model.offered.push_back(product);
}

}  // namespace

// Without a comma the whole text is the category: "Games,Puzzle" gives "Games", "Games" gives
// "Games".
std::string_view firstCategory(std::string_view categories) { return categories.substr(0, categories.find(',')); }

std::string listCell(const ProductListModel& list, const ListRow& row, int column) {
    const std::vector<ProductEntry>& products = catalog().products;
    // A row whose index falls outside the products shows empty cells.
    if (row.product < 0 || row.product >= static_cast<int>(products.size())) return {};
    const ProductEntry& entry = products[static_cast<std::size_t>(row.product)];
    switch (column) {
    case 0:
        // The "* " marker counts toward the 159-character cut.
        return cutTo(row.owned ? "* " + entry.name() : entry.name(), kNameColumn);
    case 1:
        return std::string(cutView(firstCategory(entry.field(6)), kCategoryColumn));
    case 2:
        return row.price < list.prices.size() ? std::string(list.prices[row.price]) : std::string();
    default:
        return {};
    }
}

ProductListModel buildProductList(const std::string& requested) {
    const std::vector<ProductEntry>& products = catalog().products;
    auto ownedAnswer = [](const ProductEntry& entry) { return ownership(entry.field(0)); };
    ProductListModel model;
    model.rows.reserve(products.size());
    model.offered.reserve(products.size());
    std::string filter = requested;
    bool libraryOnly = false;
    // Both special names clear the filter; "My Library" also drops the second pass.
    if (filter == "All Categories") filter.clear();
    if (filter == "My Library") {
        libraryOnly = true;
        filter.clear();
    }

    for (std::size_t i = 0; i < products.size(); ++i) {
        const ProductEntry& entry = products[i];
        // Owned products whose price is "free" are skipped here and again in the second pass, so
        // they are never listed.
        if (entry.field(7) != "No" || ownedAnswer(entry) != kOwned || entry.field(2) == "free") continue;
        place(model, filter, static_cast<int>(i), true, firstCategory(entry.field(6)), "Library");
    }
    if (!libraryOnly) {
        std::string money;  // "$" and an amount
        for (std::size_t i = 0; i < products.size(); ++i) {
            const ProductEntry& entry = products[i];
            if (entry.field(7) != "No") continue;
            const Ownership owned = ownedAnswer(entry);
            if (owned == kOwned) continue;
            const std::string_view listed = entry.field(2);
            std::string_view price;
            if (listed == "beta") {
                // A beta product is listed only when its ownership answer is neither kOwned nor
                // kNotOwned.
                if (owned == kNotOwned) continue;
                price = "Beta";
            } else if (listed == "free" || listed == "legacy" || !isMoneyText(std::string(listed))) {
                // A price that is no number and no keyword cannot be charged:
                // the product is not for sale.
                continue;
            } else {
                const std::string_view sale = entry.field(12);
                // Any money-text sale price replaces the list price; it is not compared with it
                // (sale "9.99", list "19.99" shows "$9.99").
                const bool onSale = !sale.empty() && isMoneyText(std::string(sale));
                money.assign(1, '$').append(onSale ? sale : listed);
                price = money;
            }
            place(model, filter, static_cast<int>(i), false, firstCategory(entry.field(6)), price);
        }
    }
    return model;
}

}  // namespace orvane
