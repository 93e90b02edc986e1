/*
 * Checks what describeProduct puts into a DetailPanelModel for products listed through the fake
 * catalog: buy captions and sale lines, bundle offers, picture URLs, and file lists for owned
 * products. describeProduct also records the index it describes as the catalog's selected index.
 */
#include <gtest/gtest.h>

#include "account/session.h"
#include "catalog/catalog_state.h"
#include "catalog/detail_panel.h"
#include "fakes.h"
#include "net/store_request.h"

namespace orvane::test {
namespace {

class DetailPanelModelTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        session().loggedIn = true;
    }
    static int add(const std::string& id, const std::string& name, const std::string& price,
                   const std::string& sale = "", const std::string& offer = "") {
        return listProduct(id, name, price, sale, offer);
    }
};

// The sale price is used only when it is a number below the list price. A list price that is not a
// number gives a bare "Add to Cart".
TEST_F(DetailPanelModelTest, WhatAProductForSaleShows) {
    struct Case {
        const char* what;
        const char* price;
        const char* sale;
        bool inCart;
        const char* caption;
        const char* saleLine;
    } cases[] = {
        {"on sale", "10.00", "7.50", false, "Add to Cart ($7.50)", "This product is on sale! Now: $7.50 (was $10.00)."},
        {"sale above price", "10.00", "12.00", false, "Add to Cart ($10.00)", ""},
        {"in the cart", "10.00", "", true, "Remove ($10.00)", ""},
        {"legacy", "legacy", "", false, "Add to Cart", ""},
        {"price no number", "MMMMMM", "", false, "Add to Cart", ""},
        {"sale price no number", "10.00", "7x", false, "Add to Cart ($10.00)", ""},
    };
    for (const Case& c : cases) {
        restart();
        // The login flag is set again after restart(), before each case lists its product.
        session().loggedIn = true;
        const int i = add("p1", "Sky Pack", c.price, c.sale);
        const DetailPanelModel m = describeProduct(i, c.inCart);
        EXPECT_FALSE(m.owned) << c.what;
        EXPECT_EQ(m.buyCaption, c.caption) << c.what;
        EXPECT_EQ(m.saleLine, c.saleLine) << c.what;
        EXPECT_EQ(m.removeMode, c.inCart) << c.what;
        EXPECT_EQ(m.title, "Sky Pack") << c.what;
        EXPECT_EQ(m.summary, "About Sky Pack") << c.what;
        EXPECT_EQ(catalog().selectedIndex, i) << c.what;
    }
}

TEST_F(DetailPanelModelTest, OfferAndPicture) {
    add("bndl-x", "Bundle X", "20.00");
    // The offer "10|bndl-x" means 10 percent off Bundle X, so the bundle's 20.00 becomes an offer
    // price of 18.00.
    const int p = add("p1", "Sky Pack", "10.00", "", "10|bndl-x");
    const DetailPanelModel m = describeProduct(p, false);
    EXPECT_TRUE(m.offerShown);
    EXPECT_EQ(m.offerCaption, "Add Bundle X to your cart for 10% savings!");
    EXPECT_EQ(catalog().selected.offerBundlePrice, "18.00");
    EXPECT_EQ(m.pictureUrl, storeBase() + "/vendors/tolstd/p1/product_main.jpg");

    const int q = add("p2", "Small Offer", "10.00", "", "5|bndl-x");
    // A 5 percent offer is below the amount that shows an offer.
    EXPECT_FALSE(describeProduct(q, false).offerShown) << "5 percent is no offer";
}

TEST_F(DetailPanelModelTest, AnOwnedProductWithSeveralFiles) {
    const int i = add("terrain", "Terrain", "39.99");
    // The purchase record is split on '*': the first field is the product id, the third holds
    // name:size files separated by '/', and the last is the order number.
    session().purchases = {"terrain*Terrain*A.exe:100/B.pdf:200*4.2*300*****UK**39.99**5551"};
    const DetailPanelModel m = describeProduct(i, false);
    EXPECT_TRUE(m.owned);
    EXPECT_TRUE(m.multiFile);
    // The file box puts "Select File..." before the two files, and singleFileReady stays false
    // while there is a choice to make.
    EXPECT_EQ(m.fileBoxEntries, (std::vector<std::string>{"Select File...", "A.exe", "B.pdf"}));
    EXPECT_FALSE(m.singleFileReady);
    EXPECT_EQ(m.orderText, "Order Number: 5551");
    EXPECT_EQ(catalog().fileEntries.size(), 2u);
    EXPECT_EQ(catalog().fileEntries[1].size, "200");
}

}  // namespace
}  // namespace orvane::test
