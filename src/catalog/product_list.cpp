#include "catalog/product_list.h"

#include <unordered_set>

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

// Appends the row when the filter lets it through, and offers its category
// either way.
void place(ProductListModel& model, std::unordered_set<std::string>& offered, const std::string& filter, int product,
           bool owned, std::string category, const std::string& price) {
    if (filter.empty() || filter == category) model.rows.push_back({product, owned, cutTo(price, kPriceColumn)});
    if (offered.insert(category).second) model.categories.push_back(std::move(category));
}

}  // namespace

std::string firstCategory(const std::string& categories) { return categories.substr(0, categories.find(',')); }

std::string listCell(const ListRow& row, int column) {
    const std::vector<ProductEntry>& products = catalog().products;
    if (row.product < 0 || row.product >= static_cast<int>(products.size())) return {};
    const ProductEntry& entry = products[static_cast<std::size_t>(row.product)];
    switch (column) {
    case 0:
        return cutTo(row.owned ? "* " + entry.name() : entry.name(), kNameColumn);
    case 1:
        return cutTo(firstCategory(entry.categories()), kCategoryColumn);
    case 2:
        return row.price;
    default:
        return {};
    }
}

ProductListModel buildProductList(const std::string& requested) {
    const std::vector<ProductEntry>& products = catalog().products;
    auto ownedAnswer = [](const ProductEntry& entry) { return ownership(entry.field(0)); };
    ProductListModel model;
    model.rows.reserve(products.size());
    std::unordered_set<std::string> offered;
    std::string filter = requested;
    bool libraryOnly = false;
    if (filter == "All Categories") filter.clear();
    if (filter == "My Library") {
        libraryOnly = true;
        filter.clear();
    }

    for (std::size_t i = 0; i < products.size(); ++i) {
        const ProductEntry& entry = products[i];
        if (entry.hidden() != "No" || ownedAnswer(entry) != kOwned || entry.price() == "free") continue;
        place(model, offered, filter, static_cast<int>(i), true, firstCategory(entry.categories()), "Library");
    }
    if (!libraryOnly) {
        for (std::size_t i = 0; i < products.size(); ++i) {
            const ProductEntry& entry = products[i];
            if (entry.hidden() != "No") continue;
            const Ownership owned = ownedAnswer(entry);
            if (owned == kOwned) continue;
            std::string price;
            if (entry.price() == "beta") {
                if (owned == kNotOwned) continue;
                price = "Beta";
            } else if (entry.price() == "free" || entry.price() == "legacy" || !isMoneyText(entry.price())) {
                // A price that is no number and no keyword cannot be charged:
                // the product is not for sale.
                continue;
            } else {
                const bool sale = !entry.salePrice().empty() && isMoneyText(entry.salePrice());
                price = "$" + (sale ? entry.salePrice() : entry.price());
            }
            place(model, offered, filter, static_cast<int>(i), false, firstCategory(entry.categories()), price);
        }
    }
    return model;
}

}  // namespace orvane
