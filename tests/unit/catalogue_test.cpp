#include "catalog/catalogue.h"

#include "fakes.h"
#include "base/text.h"
#include "store_replies.h"

namespace orvane::test {

namespace {

std::string row(const std::vector<std::string>& fields) { return joinFields(fields, '\x01'); }

std::vector<std::string> product(const std::string& id, const std::string& name) {
    ProductRow r;
    r.id = id;
    r.name = name;
    return r.fields();
}

class CatalogueTest : public AgentTest {};

}  // namespace

TEST_F(CatalogueTest, SendsTheExactBodyOverTlsToThePurchaseScript) {
    makeStoreReady();
    fetchCatalogue();
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_TRUE(transport.requests[0].secure);
    EXPECT_EQ(transport.requests[0].url, "https://localhost/orvanepurchase1.asp");
    EXPECT_EQ(transport.requests[0].body, "action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=");
}

TEST_F(CatalogueTest, ClassifiesTheReply) {
    const std::string twoProducts = "header\x02" + row(product("p1", "One")) + "\x02" + row(product("p2", "Two"));
    struct Case {
        std::string reply;
        int result;
        std::size_t records;
    } cases[] = {
        {"<!DOCTYPE html><html>", -3, 0},
        {"<!DOCTYPE html>" + twoProducts, -3, 0},  // a web page, however it continues
        {"<!doctype html>", 0, 0},                  // not the page marker: parsed, header only
        {"err:version", -2, 0},
        {"err:version\r\n", -2, 0},                 // a line end does not change the reply's class
        {"err:version\n", -2, 0},
        {"err:versionX", 0, 0},                     // no version refusal: one header row
        {"Error:1", 0, 0},
        {"Error:1 vendor disabled", 0, 0},
        {"error:1", 0, 0},
        {"", 0, 0},
        {"only a header", 0, 0},
        {twoProducts, 2, 2},
        {twoProducts + "\x02", 2, 2},               // a trailing separator adds no product
        {"\x02\x02\x02", 0, 0},                     // separators only: no product
        {"h\x02\x01\x01x", 0, 0},                    // a row without a product id is no product
    };
    for (const Case& c : cases) {
        resetAgentState();
        windows().mainWindow = FakeUi::kMain;
        makeStoreReady();
        catalog().catalogue.push_back(ProductRecord{});  // a stale catalogue is always emptied
        transport.reply("/orvanepurchase1.asp", c.reply);
        EXPECT_EQ(fetchCatalogue(), c.result) << c.reply;
        EXPECT_EQ(catalog().catalogue.size(), c.records) << c.reply;
    }
}

TEST_F(CatalogueTest, ParsesRowsInOrderAndCutsFieldsToTheirCapacity) {
    makeStoreReady();
    std::vector<std::string> first = product("p1", std::string(130, 'N'));
    first[2] = "1499.99";             // a money text is never cut
    first[12] = "1299.99";
    first[18] = "10|bndl-one";
    first[11] = std::string(120, 'e');  // 100 in the catalogue, 11 in the list
    std::vector<std::string> second = product("p2", "Two");
    second.push_back("extra field");  // a twentieth field is ignored
    std::vector<std::string> shortRow = {"p3", "Three", "5.00"};
    transport.reply("/orvanepurchase1.asp",
                    "hdr\x02" + row(first) + "\x02" + row(second) + "\x02" + row(shortRow));

    ASSERT_EQ(fetchCatalogue(), 3);
    const auto& c = catalog().catalogue;
    EXPECT_EQ(c[0].productId(), "p1");
    EXPECT_EQ(c[0].name(), std::string(100, 'N'));
    EXPECT_EQ(c[0].price(), "1499.99");
    EXPECT_EQ(c[0].salePrice(), "1299.99");
    EXPECT_EQ(ProductEntry::fromRecord(c[0]).price(), "1499.99");
    EXPECT_EQ(c[0].bundleOffer(), "10|bndl-one");
    EXPECT_EQ(c[0].spare11(), std::string(100, 'e'));
    EXPECT_EQ(ProductEntry::fromRecord(c[0]).spare11(), std::string(11, 'e'));
    EXPECT_EQ(c[1].productId(), "p2");
    EXPECT_EQ(ProductEntry::fromRecord(c[1]).couponCode(), "") << "a twentieth field is no coupon code";
    EXPECT_EQ(c[1].bundleOffer(), "");
    EXPECT_EQ(c[2].name(), "Three");       // a short row keeps what it has
    EXPECT_EQ(c[2].hidden(), "");          // and the rest is empty, so it is never listed
    EXPECT_TRUE(catalog().catalogueLoaded);
}

TEST_F(CatalogueTest, ASecondFetchReplacesTheFirstAndAFailedOneLeavesItEmpty) {
    makeStoreReady();
    transport.replyOnce("/orvanepurchase1.asp", "h\x02" + row(product("a", "A")) + "\x02" + row(product("b", "B")));
    transport.replyOnce("/orvanepurchase1.asp", "h\x02" + row(product("c", "C")));
    transport.replyOnce("/orvanepurchase1.asp", "");
    EXPECT_EQ(fetchCatalogue(), 2);
    EXPECT_EQ(fetchCatalogue(), 1);
    EXPECT_EQ(catalog().catalogue[0].productId(), "c");
    EXPECT_EQ(fetchCatalogue(), 0);
    EXPECT_TRUE(catalog().catalogue.empty());
}

TEST_F(CatalogueTest, RefusesBeforeTheStoreIsReadyWithoutARequest) {
    EXPECT_EQ(fetchCatalogue(), -1);
    EXPECT_TRUE(transport.requests.empty());
}

TEST(ProductEntry, TakesTheListCapacitiesAndAnEmptyCouponCode) {
    std::vector<std::string> f(19, std::string(200, 'x'));
    ProductRecord record = ProductRecord::fromFields(f);
    ProductEntry entry = ProductEntry::fromRecord(record);
    EXPECT_EQ(record.productId().size(), 16u);
    EXPECT_EQ(entry.productId().size(), 16u);  // 20 in the list, but the record held 16
    EXPECT_EQ(record.spare11().size(), 100u);
    EXPECT_EQ(entry.spare11().size(), 11u);
    EXPECT_EQ(entry.spare17().size(), 1u);
    EXPECT_EQ(entry.couponCode(), "");
}

// A list copy shares its record's text until one of its fields changes: a
// coupon then changes the copy alone. Empty fields keep every later field in
// its place, and a text holding the field separator cannot shift the fields
// after it; a coupon code keeps every byte.
TEST(ProductEntry, ChangesItsOwnCopyAndKeepsEveryFieldInPlace) {
    std::vector<std::string> f(19);
    f[0] = "p1";
    f[2] = "9.99";
    f[12] = "4.99";
    ProductRecord record = ProductRecord::fromFields(f);
    ProductEntry entry = ProductEntry::fromRecord(record);
    EXPECT_EQ(entry.name(), "");
    EXPECT_EQ(entry.salePrice(), "4.99");
    EXPECT_EQ(entry.bundleOffer(), "");

    entry.setPrice("7.49");
    entry.setCouponCode("SAVE\x01" "25");  // a code is kept as the store sent it
    entry.setSummary("a\x01" "b");
    EXPECT_EQ(entry.price(), "7.49");
    EXPECT_EQ(entry.couponCode(), "SAVE\x01" "25");
    EXPECT_EQ(entry.summary(), "a");
    EXPECT_EQ(entry.salePrice(), "4.99");
    EXPECT_EQ(record.price(), "9.99");
    EXPECT_EQ(record.summary(), "");

    entry.setCouponCode("");
    EXPECT_EQ(entry.couponCode(), "");
    EXPECT_EQ(entry.price(), "7.49");
}

}  // namespace orvane::test
