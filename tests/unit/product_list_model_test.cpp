#include <gtest/gtest.h>

#include "account/session.h"
#include "catalog/catalog_state.h"
#include "catalog/product_list.h"
#include "fakes.h"

namespace orvane::test {
namespace {

class ProductListModelTest : public AgentTest {
protected:
    // The categories the model offers the box, each once, in the order first met.
    static std::vector<std::string> offeredCategories(const ProductListModel& model) {
        TextSet categories;
        for (std::int32_t product : model.offered)
            categories.insert(firstCategory(catalog().products[static_cast<std::size_t>(product)].field(6)));
        const std::vector<std::string_view> views = categories.views();
        return std::vector<std::string>(views.begin(), views.end());
    }

    static void add(const std::string& id, const std::string& name, const std::string& price,
                    const std::string& categories = "Games") {
        ProductRecord r;
        r.setProductId(id);
        r.setName(name);
        r.setPrice(price);
        r.setCategories(categories);
        r.setHidden("No");
        catalog().products.push_back(ProductEntry::fromRecord(r));
    }
};

// Each row keeps the product it was made from, so that two products of one
// name are two different rows; and the categories are offered in the order met.
TEST_F(ProductListModelTest, RowsLeadToTheirOwnProducts) {
    add("pixel2", "Pixel Studio", "0.01", "Art");
    add("pixel", "Pixel Studio", "19.99", "Graphics,Art");
    add("tool", "Toolkit", "5.00", "Tools");
    session().loggedIn = true;
    session().purchases = {"pixel*Pixel Studio*pixel.zip*1.0*100"};

    const ProductListModel all = buildProductList("");
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(listCell(all, all.rows[0], 0), "* Pixel Studio");
    EXPECT_EQ(all.rows[0].product, 1) << "the owned row is the owned product";
    EXPECT_EQ(listCell(all, all.rows[1], 0), "Pixel Studio");
    EXPECT_EQ(all.rows[1].product, 0);
    EXPECT_EQ(all.rows[2].product, 2);
    EXPECT_EQ(offeredCategories(all), (std::vector<std::string>{"Graphics", "Art", "Tools"}));

    const ProductListModel art = buildProductList("Art");
    ASSERT_EQ(art.rows.size(), 1u);
    EXPECT_EQ(art.rows[0].product, 0);
    EXPECT_EQ(offeredCategories(art), offeredCategories(all)) << "filtered-out products still offer their category";

    const ProductListModel library = buildProductList("My Library");
    ASSERT_EQ(library.rows.size(), 1u);
    EXPECT_EQ(library.rows[0].product, 1);
}

// A price that is neither a number nor a keyword cannot be charged: the
// product is not for sale, and its text never becomes a price.
TEST_F(ProductListModelTest, APriceThatIsNoNumberIsNotForSale) {
    add("m", "Bad Price", "MMMMMM");
    add("n", "Negative", "-1.00");
    add("ok", "Fine", "1499.99");
    add("sale", "Odd Sale", "10.00");
    catalog().products.back().setSalePrice("half");
    const ProductListModel model = buildProductList("");
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(listCell(model, model.rows[0], 0), "Fine");
    EXPECT_EQ(listCell(model, model.rows[0], 2), "$1499.99");
    EXPECT_EQ(listCell(model, model.rows[1], 2), "$10.00");
}

// The list asks for its cells whenever it paints: names and categories are
// read from the product then, cut to the columns' sizes, while the price
// stays the one the row was built with (a coupon applied later changes the
// panel, not the list); a row whose product is gone shows nothing.
TEST_F(ProductListModelTest, CellsAreCutToTheirColumnsAndKeepThePriceOfTheFill) {
    const std::string longName(170, 'n');
    add("own", longName, "9.00", std::string(60, 'c') + ",Tools");
    add("sale", "On Sale", "20.00", "Games");
    catalog().products.back().setSalePrice("15.00");
    session().loggedIn = true;
    session().purchases = {"own*x*own.zip*1.0*100"};

    const ProductListModel model = buildProductList("");
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(listCell(model, model.rows[0], 0), "* " + std::string(100, 'n')) << "a name is kept to 100 characters";
    EXPECT_EQ(listCell(model, model.rows[0], 1), std::string(49, 'c'));
    EXPECT_EQ(listCell(model, model.rows[0], 2), "Library");
    EXPECT_EQ(listCell(model, model.rows[1], 2), "$15.00");

    catalog().products[1].setPrice("5.00");
    catalog().products[1].setSalePrice("");
    EXPECT_EQ(listCell(model, model.rows[1], 2), "$15.00");

    catalog().products.pop_back();
    for (int column = 0; column < 3; ++column) EXPECT_EQ(listCell(model, model.rows[1], column), "") << column;
}

}  // namespace
}  // namespace orvane::test
