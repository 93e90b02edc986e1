/*
 * Tests the product detail panel: selecting a row of the main product list and calling
 * refreshDetailPanel fills the catalog's selected product and the panel's controls. From that
 * record the code decides the cart caption, sale line, bundle offer, file status and file box, and
 * starts a picture fetch that only lands after deliverPosted. The fixture builds catalogue
 * listings, purchase records and list rows on a fake UI, transport and file store, and each case
 * reads controls back by id along with catalog, commerce and window state. FileBoxTest starts from
 * an owned two-file product and drives chooseFile through the combo box. Looping cases call
 * restart() before each round.
 */
#include <string>
#include <vector>

#include "main_window_ids.h"
#include "catalog/detail_panel.h"
#include "commerce/cart.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/window_state.h"
#include "download/download_state.h"
#include "fakes.h"
#include "net/store_request.h"

namespace orvane::test {
namespace {

// Every control lookup in these tests names the main window through this alias.
constexpr Window kMain = FakeUi::kMain;

class DetailPanelTest : public AgentTest {
protected:
    // The store is made ready and the session logged in with the welcome shown, so the buy
    // controls can be enabled. The download folder is fixed so the folder text can be compared
    // exactly.
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        session().loggedIn = true;
        session().welcomeShown = true;
        downloads().downloadFolder = "C:\\Users\\demo\\AppData\\Roaming";
        // Every picture request answers with its own address, so the loaded
        // bytes tell which address was fetched.
        transport.responder = [](const FakeTransport::Request& r) { return "IMG " + r.url; };
    }

    // Defaults give a listing with no sale, no offer, not hidden ("No") and cart code US, so most
    // cases pass only id, name and price.
    static void add(const std::string& id, const std::string& name, const std::string& price,
                    const std::string& sale = "", const std::string& offer = "", const std::string& hidden = "No",
                    const std::string& cartCode = "US") {
        listProduct(id, name, price, sale, offer, hidden, cartCode);
    }
    // A purchase record: id, name, files, version, size, cart code, price, order number.
    static void own(const std::string& id, const std::string& name, const std::string& files,
                    const std::string& size = "1572864", const std::string& price = "29.99",
                    const std::string& order = "5551") {
        // The fields are joined with '*'. The version "2.1" and cart code "UK" are fixed, which is
        // why owned-product cases expect those two values back.
        session().purchases.push_back(id + "*" + name + "*" + files + "*2.1*" + size + "*****UK**" + price + "**" +
                                    order);
    }
    // A list whose rows were filled from the products of these names (a
    // leading "* " marks an owned row), each row leading to the first product
    // of its name.
    void rows(const std::vector<std::string>& names) {
        // The visible rows and the window state's row map are cleared and refilled together, so
        // row i of the list always matches entry i of the map.
        auto& list = ui.at(kMain, IDC_PRODUCT_LIST);
        list.rows.clear();
        windowState().rows.list.rows.clear();
        for (const std::string& n : names) {
            list.rows.push_back({n, "Games", "$1"});
            // rfind(..., 0) == 0 is a starts-with test, so only a leading "* " is removed. "* *
            // Star" becomes "* Star", while "Sky * Pack" is kept whole.
            const std::string name = n.rfind("* ", 0) == 0 ? n.substr(2) : n;
            // The index stays -1 when no listing has the name, which gives an unknown row such as
            // "Gone Pack".
            int index = -1;
            for (std::size_t i = 0; i < catalog().products.size() && index < 0; ++i)
                if (catalog().products[i].name() == name) index = static_cast<int>(i);
            windowState().rows.list.rows.push_back({index, 0, false});
        }
    }
    // Setting selectedRow to -1 stands for no selection. Every call runs the full refresh, so
    // repeated calls exercise the lastShownRow guard.
    void select(int row) {
        ui.at(kMain, IDC_PRODUCT_LIST).selectedRow = row;
        refreshDetailPanel();
    }
    const std::string& text(int id) { return ui.text(kMain, id); }
    std::string lastPicture() { return ui.picturesLoaded.empty() ? "<none>" : ui.picturesLoaded.back(); }
};

// A sale shows only when the sale price is set and lower than the list price. With 10.00, a sale
// of 7.50 wins, while 12.00, an equal 10.00 or an empty sale all fall back to $10.00 with no sale
// line.
TEST_F(DetailPanelTest, SaleRuleDecidesCaptionAndSaleLine) {
    struct Case {
        const char* price;
        const char* sale;
        const char* caption;
        const char* saleLine;
    } cases[] = {
        {"10.00", "7.50", "Add to Cart ($7.50)", "This product is on sale! Now: $7.50 (was $10.00)."},
        {"10.00", "12.00", "Add to Cart ($10.00)", ""},
        {"10.00", "10.00", "Add to Cart ($10.00)", ""},
        {"10.00", "", "Add to Cart ($10.00)", ""},
    };
    for (const Case& c : cases) {
        restart();
        add("p1", "Sky Pack", c.price, c.sale);
        rows({"Sky Pack"});
        // Pre-filled text proves the refresh clears the sale line rather than leaving the old one.
        ui.at(kMain, IDC_SALE_LINE).text = "stale";
        select(0);
        EXPECT_EQ(text(IDC_ADD_TO_CART), c.caption) << c.sale;
        EXPECT_EQ(text(IDC_SALE_LINE), c.saleLine) << c.sale;
        EXPECT_EQ(catalog().selected.price, c.price);
        EXPECT_EQ(catalog().selected.salePrice, c.sale);
        // removeMode stays 0 because the product is never in the cart here.
        EXPECT_EQ(commerce().removeMode, 0);
    }
}

TEST_F(DetailPanelTest, ProductForSaleFillsThePanelInStoreMode) {
    add("p1", "Sky Pack", "10.00", "7.50", "", "No", "EU");
    rows({"Sky Pack"});
    // Values set beforehand show what the refresh resets (the bundle check) and what it leaves
    // alone (the size text and coupon code).
    ui.at(kMain, IDC_BUNDLE_PRICING).checked = true;
    catalog().selected.fileSizeText = "kept";
    catalog().selected.couponCode = "CPN";
    select(0);
    const SelectedProduct& p = catalog().selected;
    EXPECT_EQ(catalog().selectedIndex, 0);
    EXPECT_EQ(p.productId, "p1");
    EXPECT_EQ(p.name, "Sky Pack");
    EXPECT_EQ(p.cartCode, "EU");
    EXPECT_EQ(p.files + p.orderNumber + p.availableVersion, "");
    EXPECT_EQ(p.supportUrl, "https://support.example/p1");
    EXPECT_EQ(p.fileSizeText, "kept") << "only an owned product rebuilds the size text";
    EXPECT_EQ(p.couponCode, "CPN") << "the coupon code belongs to the coupons";
    EXPECT_EQ(text(IDC_PRODUCT_TITLE), "Sky Pack");
    EXPECT_EQ(text(IDC_PRODUCT_INFO), "About Sky Pack");
    EXPECT_EQ(text(IDC_FOLDER_TEXT), "C:\\Users\\demo\\AppData\\Roaming");
    EXPECT_EQ(text(IDC_ORDER_LINK), "");
    EXPECT_EQ(text(IDC_FILE_STATUS), "File Status: Not downloaded");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_BOX));
    EXPECT_FALSE(ui.visible(kMain, IDC_BUNDLE_PRICING));
    EXPECT_FALSE(ui.at(kMain, IDC_BUNDLE_PRICING).checked);
    EXPECT_TRUE(ui.enabled(kMain, IDC_ADD_TO_CART));
    EXPECT_TRUE(ui.enabled(kMain, IDC_APPLY_COUPON));
    EXPECT_TRUE(ui.enabled(kMain, IDC_BUNDLE_PRICING));
    // Checkout depends on the cart count, not on the product shown.
    EXPECT_FALSE(ui.enabled(kMain, IDC_CHECKOUT)) << "the cart is empty";
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
}

TEST_F(DetailPanelTest, WithoutWelcomeTheBuyControlsAreDisabledButThePriceShows) {
    add("p1", "Sky Pack", "10.00", "7.50");
    rows({"Sky Pack"});
    // Without welcome and login, all four buy controls are disabled, yet the caption and sale line
    // are still computed from the listing.
    session().welcomeShown = false;
    session().loggedIn = false;
    select(0);
    for (int id : {IDC_APPLY_COUPON, IDC_ADD_TO_CART, IDC_CHECKOUT, IDC_BUNDLE_PRICING})
        EXPECT_FALSE(ui.enabled(kMain, id)) << id;
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($7.50)");
    EXPECT_EQ(text(IDC_SALE_LINE), "This product is on sale! Now: $7.50 (was $10.00).");
}

TEST_F(DetailPanelTest, CheckoutFollowsTheCartCount) {
    add("p1", "Sky Pack", "10.00");
    add("p2", "Sea Pack", "10.00");
    rows({"Sky Pack", "Sea Pack"});
    session().welcomeShown = false;  // Checkout is still enabled by the cart
    // The cart item's id matches no listed product, so only the count can enable checkout here.
    cartAdd("p2xx", "Other", "1.00", "", "US", "");
    select(0);
    EXPECT_TRUE(ui.enabled(kMain, IDC_CHECKOUT));
}

// An item in the cart turns the caption into Remove with the sale price and sets removeMode to 1,
// whether or not it is linked to a bundle.
TEST_F(DetailPanelTest, ProductInTheCartOffersRemove) {
    struct Case {
        const char* linked;
        bool inCart;
        const char* caption;
        int removeMode;
    } cases[] = {
        {"", true, "Remove ($7.50)", 1},
        {"bndl-y", true, "Remove ($7.50)", 1},
        {"", false, "Add to Cart ($7.50)", 0},
    };
    for (const Case& c : cases) {
        restart();
        add("prod1", "Sky Pack", "10.00", "7.50");
        rows({"Sky Pack"});
        if (c.inCart) {
            ASSERT_EQ(cartAdd("prod1", "Sky Pack", "7.50", "", "US", c.linked), kCartAdded);
        }
        select(0);
        EXPECT_EQ(text(IDC_ADD_TO_CART), c.caption) << c.linked;
        EXPECT_EQ(commerce().removeMode, c.removeMode);
    }
}

TEST_F(DetailPanelTest, RowTextFindsTheProductByItsFullName) {
    add("p1", "Sky", "1.00");
    // The names share prefixes and contain "* ", so matching has to use the full name after only
    // the leading owned mark is removed.
    add("p2", "Sky * Pack", "2.00");
    add("p3", "* Star", "3.00");
    own("p3", "* Star", "star.exe");
    struct Case {
        const char* row;
        int index;
        const char* title;
    } cases[] = {
        {"Sky * Pack", 1, "Sky * Pack"},
        {"* Sky * Pack", 1, "Sky * Pack"},  // only the leading owned mark is dropped
        {"* * Star", 2, "* Star"},
        {"Sky", 0, "Sky"},
    };
    for (const Case& c : cases) {
        // Resetting lastShownRow lets row 0 be shown again on each round, since the same row index
        // is reused.
        catalog().lastShownRow = -1;
        rows({c.row});
        select(0);
        EXPECT_EQ(catalog().selectedIndex, c.index) << c.row;
        EXPECT_EQ(text(IDC_PRODUCT_TITLE), c.title) << c.row;
    }
}

// Each real refresh issues one picture request, so the request count tells whether the panel was
// rebuilt.
TEST_F(DetailPanelTest, TheRowAlreadyShownIsNotShownAgainUntilTheListIsRebuilt) {
    add("p1", "Sky Pack", "10.00");
    add("p2", "Sea Pack", "10.00");
    rows({"Sky Pack", "Sea Pack"});
    select(1);
    deliverPosted();
    EXPECT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(catalog().lastShownRow, 1);
    select(1);
    deliverPosted();
    EXPECT_EQ(transport.requests.size(), 1u) << "nothing is refreshed";
    catalog().lastShownRow = -1;  // the list was rebuilt
    select(1);
    deliverPosted();
    EXPECT_EQ(transport.requests.size(), 2u);
    // Clearing selectedIndex also forces the same row to be shown again.
    catalog().selectedIndex = -1;  // after logout the same row is shown again
    select(1);
    deliverPosted();
    EXPECT_EQ(transport.requests.size(), 3u);
    EXPECT_EQ(catalog().selectedIndex, 1);
}

TEST_F(DetailPanelTest, NoSelectionOrAnUnknownRowKeepsWhatIsShown) {
    add("p1", "Sky Pack", "10.00", "", "10|bndl-x");
    add("bndl-x", "Mega Bundle", "20.00");
    rows({"Sky Pack", "Gone Pack"});
    select(0);
    ASSERT_TRUE(ui.visible(kMain, IDC_BUNDLE_PRICING));
    const std::size_t requests = transport.requests.size();

    // Neither no selection nor a row mapped to index -1 changes the shown product, its offer or
    // its controls. The unchanged request count proves no fetch was started.
    select(-1);
    select(1);
    EXPECT_EQ(catalog().selectedIndex, 0);
    EXPECT_EQ(catalog().selected.productId, "p1") << "the buttons still act on the product shown";
    EXPECT_EQ(catalog().selected.offerBundleId, "bndl-x");
    EXPECT_EQ(text(IDC_PRODUCT_TITLE), "Sky Pack");
    EXPECT_TRUE(ui.visible(kMain, IDC_BUNDLE_PRICING));
    EXPECT_EQ(transport.requests.size(), requests);
}

// The offer text is "percent|bundle id". It is shown only when the percent is above 5, the id
// names a single listed, unhidden record, and the product is not itself a bundle, with the prefix
// matched in either case. So 5.5 shows and 5 does not.
TEST_F(DetailPanelTest, BundleOfferAboveFivePercentOnly) {
    struct Case {
        const char* productId;
        const char* offer;
        bool shown;
    } cases[] = {
        {"p1", "10|bndl-x", true},
        {"p1", "5|bndl-x", false},
        {"p1", "5.5|bndl-x", true},
        {"p1", "0|bndl-x", false},
        {"p1", "10|bndl-nothere", false},
        {"p1", "10|bndl-x,bndl-y", false},  // an id list matches no record
        {"p1", "10|bndl-hidden", false},
        {"p1", "10|", false},
        {"p1", "10", false},  // no "|": no offered product
        {"p1", "", false},
        {"bndl-z", "10|bndl-x", false},  // a bundle's own definition is no offer
        {"BNDL-z", "10|bndl-x", false},
    };
    for (const Case& c : cases) {
        restart();
        add(c.productId, "Sky Pack", "10.00", "", c.offer);
        add("bndl-x", "Mega Bundle", "20.00", "", "", "No", "EU");
        add("bndl-y", "Other Bundle", "20.00");
        add("bndl-hidden", "Hidden Bundle", "20.00", "", "", "Yes");
        rows({"Sky Pack"});
        select(0);
        const SelectedProduct& p = catalog().selected;
        // The raw offer text is kept in the record even when no offer is shown.
        EXPECT_EQ(p.bundleOffer, c.offer);
        EXPECT_EQ(ui.visible(kMain, IDC_BUNDLE_PRICING), c.shown) << c.productId << " " << c.offer;
        if (c.shown) {
            // The caption repeats the percent exactly as written before the '|'.
            const std::string percent = std::string(c.offer).substr(0, std::string(c.offer).find('|'));
            EXPECT_EQ(text(IDC_BUNDLE_PRICING), "Add Mega Bundle to your cart for " + percent + "% savings!");
            EXPECT_EQ(p.offerBundleId, "bndl-x");
            EXPECT_EQ(p.offerBundleName, "Mega Bundle");
            EXPECT_EQ(p.offerBundleCartCode, "EU");
        } else {
            EXPECT_EQ(p.offerBundleId + p.offerBundleName + p.offerBundlePrice + p.offerBundleCartCode, "")
                << c.offer;
        }
    }
}

TEST_F(DetailPanelTest, OfferOfTenPercentOnTwentyCostsEighteen) {
    add("p1", "Sky Pack", "10.00", "", "10|bndl-x");
    add("bndl-x", "Mega Bundle", "20.00");
    rows({"Sky Pack"});
    select(0);
    // 20.00 less 10% is 2.00 off, so 18.00.
    EXPECT_EQ(catalog().selected.offerBundlePrice, "18.00");
}

// The lookup takes the first unhidden record with the id from the raw catalogue. Here that is
// index 2 at 20.00: hidden index 1 at 50.00 is skipped and later index 3 at 40.00 is never
// reached.
TEST_F(DetailPanelTest, OfferPriceReadsTheRawCatalogue) {
    add("other", "Other", "1.00");
    add("bndl-x", "Hidden X", "50.00", "", "", "Yes");
    add("bndl-x", "Mega Bundle", "20.00");
    add("bndl-x", "Later X", "40.00");
    catalog().products[2].setPrice("5.00");  // a coupon price in the list copy is not used
    struct Case {
        const char* id;
        const char* percent;
        int index;
        const char* name;
        const char* offer;
    } cases[] = {
        {"bndl-x", "10", 2, "Mega Bundle", "18.00"},
        {"bndl-x", "0", 2, "Mega Bundle", "20.00"},
        {"bndl-x", "-5", 2, "Mega Bundle", "20.00"},
        {"bndl-x", "33.3", 2, "Mega Bundle", "13.34"},
        {"bndl-x", "33.35", 2, "Mega Bundle", "13.33"},  // 13.33 exactly
        {"bndl-y", "10", -1, "", ""},
        {"", "10", -1, "", ""},
    };
    for (const Case& c : cases) {
        OfferLookup o = offerPrice(c.id, parseDecimal(c.percent));
        EXPECT_EQ(o.index, c.index) << c.id << " " << c.percent;
        EXPECT_EQ(o.name, c.name);
        EXPECT_EQ(o.offerPrice, c.offer) << c.percent;
        if (c.index >= 0) {
            EXPECT_EQ(o.price, "20.00");
        }
    }
    // A default Decimal takes no discount off.
    EXPECT_EQ(offerPrice("bndl-x", Decimal{}).offerPrice, "20.00");
}

TEST_F(DetailPanelTest, OwnedSingleFileProduct) {
    add("p1", "Sky Pack", "10.00", "7.50", "10|bndl-x");
    add("bndl-x", "Mega Bundle", "20.00");
    // The record's id differs in case from the listing, yet the row is still treated as owned and
    // the record's own text is selected.
    own("P1", "Sky Pack", "setup.exe", "1572864", "29.99", "5551");
    rows({"* Sky Pack"});
    // Download is disabled beforehand, so the check below shows that the refresh enables it for a
    // single file.
    ui.at(kMain, IDC_DOWNLOAD).enabled = false;
    select(0);
    const SelectedProduct& p = catalog().selected;
    EXPECT_EQ(p.productId, "P1") << "the purchase record's own text";
    EXPECT_EQ(p.files, "setup.exe");
    EXPECT_EQ(p.availableVersion, "2.1");
    EXPECT_EQ(p.fileSize, "1572864");
    // 1572864 bytes is 1.5 × 1048576, shown as "1.50 MB".
    EXPECT_EQ(p.fileSizeText, "1.50 MB");
    EXPECT_EQ(p.cartCode, "UK");
    EXPECT_EQ(p.price, "29.99");
    EXPECT_EQ(p.orderNumber, "5551");
    EXPECT_EQ(p.salePrice + p.bundleOffer + p.offerBundleId, "") << "no sale and no offer for an owned product";
    EXPECT_FALSE(catalog().multiFile);
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_BOX));
    EXPECT_FALSE(ui.visible(kMain, IDC_BUNDLE_PRICING));
    EXPECT_EQ(text(IDC_ORDER_LINK), "Order Number: 5551");
    EXPECT_TRUE(ui.enabled(kMain, IDC_ORDER_LINK)) << "library mode";
    EXPECT_FALSE(ui.enabled(kMain, IDC_ADD_TO_CART));
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Status: Select a File...");
    EXPECT_EQ(text(IDC_FILE_STATUS),
              "File: setup.exe\r\nFile Size: 1.50 MB\r\nAvailable Version: 2.1\r\nStatus: Not Downloaded");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    // The caption uses the listing's 10.00, neither the purchase's 29.99 nor the sale's 7.50.
    EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart ($10.00)") << "the list price, not the sale price";
    EXPECT_EQ(text(IDC_SALE_LINE), "");
}

TEST_F(DetailPanelTest, OwnedProductWithSeveralFiles) {
    add("p1", "Sky Pack", "10.00");
    // The file list is split on '/' into entries, and each entry on its first ':' into name and
    // size.
    own("p1", "Sky Pack", "A:100/B:200");
    rows({"* Sky Pack"});
    // A choice left over from another product is not carried over. Choosing A below still counts
    // as new.
    windowState().lastFileChoice = "A";  // chosen for the product shown before
    select(0);
    EXPECT_TRUE(catalog().multiFile);
    // Entry 0 is the prompt, so combo index i + 1 maps to fileEntries[i].
    EXPECT_EQ(ui.at(kMain, IDC_FILE_BOX).items, (std::vector<std::string>{"Select File...", "A", "B"}));
    EXPECT_EQ(ui.comboSelected(kMain, IDC_FILE_BOX), 0);
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_BOX));
    ASSERT_EQ(catalog().fileEntries.size(), 2u);
    EXPECT_EQ(catalog().fileEntries[0].name, "A");
    EXPECT_EQ(catalog().fileEntries[0].size, "100");
    EXPECT_EQ(catalog().fileEntries[1].name, "B");
    EXPECT_EQ(catalog().fileEntries[1].size, "200");
    EXPECT_EQ(catalog().selected.fileSizeText, "");
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Status: Select a File...");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS));
    EXPECT_EQ(downloads().downloadedFilePath, "") << "no file status before a file is chosen";

    // Choosing A now is a new choice for this product.
    ui.comboSelect(kMain, IDC_FILE_BOX, 1);
    chooseFile();
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_EQ(catalog().selected.fileSizeText, "100 bytes");
}

TEST_F(DetailPanelTest, FileEntriesKeepTheirPlacesEvenWithoutASize) {
    add("p1", "Sky Pack", "10.00");
    // Entries without a ':' keep their place with an empty size, so combo indices stay aligned
    // with fileEntries.
    own("p1", "Sky Pack", "A:100/readme.txt/B:200:x");
    rows({"* Sky Pack"});
    select(0);
    EXPECT_EQ(ui.at(kMain, IDC_FILE_BOX).items,
              (std::vector<std::string>{"Select File...", "A", "readme.txt", "B"}));
    ASSERT_EQ(catalog().fileEntries.size(), 3u);
    EXPECT_EQ(catalog().fileEntries[1].name, "readme.txt");
    EXPECT_EQ(catalog().fileEntries[1].size, "");
    EXPECT_EQ(catalog().fileEntries[2].size, "200:x") << "the text after the first colon";

    // Index 2 is the second entry, "readme.txt", which has no size.
    ui.comboSelect(kMain, IDC_FILE_BOX, 2);
    chooseFile();
    EXPECT_EQ(catalog().selected.files, "readme.txt");
    EXPECT_EQ(catalog().selected.fileSizeText, "") << "an unknown size is not shown as 0 bytes";
}

TEST_F(DetailPanelTest, LongPurchaseRecordIsTakenWhole) {
    add("p1", "Sky Pack", "10.00");
    const std::string files = std::string(120, 'f') + ".exe";
    own("p1", "Sky Pack with a rather long title to go past the usual size", files, "1024", "29.99", "ORDER-77");
    // The record exceeds 199 characters, and every field, including the order number at the end,
    // must still be read.
    ASSERT_GT(session().purchases[0].size(), 199u);
    rows({"* Sky Pack"});
    select(0);
    EXPECT_EQ(catalog().selected.files, files);
    EXPECT_EQ(catalog().selected.price, "29.99");
    EXPECT_EQ(text(IDC_ORDER_LINK), "Order Number: ORDER-77");
}

TEST_F(DetailPanelTest, PictureIsFetchedInPlainModeAndDrawnWhenItArrives) {
    add("p1", "Sky Pack", "10.00");
    rows({"Sky Pack"});
    windowState().productPicture.x = 7;
    select(0);
    // The picture address is built from storeBase and the product id, and is fetched without the
    // secure flag.
    const std::string url = storeBase() + "/vendors/tolstd/p1/product_main.jpg";
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_FALSE(transport.requests[0].secure);
    EXPECT_EQ(transport.requests[0].url, url);
    EXPECT_EQ(transport.finishes, 0) << "the selection does not wait for its picture";
    EXPECT_EQ(lastPicture(), "") << "the area is cleared at once";
    deliverPosted();
    EXPECT_EQ(lastPicture(), "IMG " + url);
    EXPECT_EQ(windowState().productPicture.owner, kMain);
    EXPECT_EQ(windowState().productPicture.x, 0);
    EXPECT_EQ(windowState().productPicture.y, 0);
    // Two draws happen: the immediate clear on selection, then the picture when it arrives.
    // Position x is reset to 0 in between.
    ASSERT_EQ(ui.picturesDrawn.size(), 2u);
    EXPECT_EQ(ui.picturesDrawn[1], (std::pair<Window, int>{kMain, IDC_PICTURE}));
}

TEST_F(DetailPanelTest, ThePictureOfTheLatestSelectionWins) {
    add("p1", "Sky Pack", "10.00");
    add("p2", "Star Pack", "12.00");
    rows({"Sky Pack", "Star Pack"});
    select(0);
    // The second selection comes before the first fetch is delivered, so only its picture may be
    // loaded.
    select(1);  // before the first picture was taken
    deliverPosted();
    EXPECT_EQ(lastPicture(), "IMG " + storeBase() + "/vendors/tolstd/p2/product_main.jpg");
    EXPECT_EQ(std::count(ui.picturesLoaded.begin(), ui.picturesLoaded.end(),
                         "IMG " + storeBase() + "/vendors/tolstd/p1/product_main.jpg"),
              0);
}

TEST_F(DetailPanelTest, LegacyProductUsesTheCommonPictureAndAPlainCaption) {
    // The purchase may carry "legacy" or the amount once paid as its price.
    for (const char* ownedPrice : {"legacy", "29.00"}) {
        restart();
        add("old1", "Old Game", "legacy");
        own("old1", "Old Game", "old.exe", "1024", ownedPrice);
        rows({"* Old Game"});
        select(0);
        deliverPosted();
        EXPECT_EQ(text(IDC_ADD_TO_CART), "Add to Cart") << ownedPrice;
        EXPECT_EQ(lastPicture(), "IMG " + storeBase() + "/legacy.jpg") << ownedPrice;
        EXPECT_EQ(catalog().selected.price, ownedPrice);
    }
}

TEST_F(DetailPanelTest, OverlongPictureAddressIsNotFetched) {
    // A 70-character id makes the picture address too long. No request is sent, an empty picture
    // is loaded, the width is zeroed and only one draw happens.
    const std::string id(70, 'q');
    add(id, "Long Id", "10.00");
    catalog().products[0].setProductId(id);  // the list copy keeps only 20 characters otherwise
    rows({"Long Id"});
    windowState().productPicture.width = 50;
    select(0);
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_EQ(lastPicture(), "") << "an empty picture replaces the previous one";
    EXPECT_EQ(windowState().productPicture.width, 0);
    EXPECT_EQ(ui.picturesDrawn.size(), 1u);
}

class FileBoxTest : public DetailPanelTest {
protected:
    // The panel starts on an owned product with A at 100 bytes and B at 2048, so combo index 0 is
    // the prompt, 1 is A and 2 is B.
    void SetUp() override {
        DetailPanelTest::SetUp();
        add("p1", "Sky Pack", "10.00");
        own("p1", "Sky Pack", "A:100/B:2048");
        rows({"* Sky Pack"});
        select(0);
    }
    void choose(int index) {
        ui.comboSelect(kMain, IDC_FILE_BOX, index);
        chooseFile();
    }
};

// 2048 bytes is shown as "2.00 KB". A finished progress text is reset, and the choice is
// remembered as lastFileChoice.
TEST_F(FileBoxTest, ChoosingAFileEnablesDownloadAndShowsItsStatus) {
    ui.at(kMain, IDC_PROGRESS_TEXT).text = "Download Completed";
    choose(2);
    EXPECT_EQ(catalog().selected.files, "B");
    EXPECT_EQ(windowState().lastFileChoice, "B");
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_EQ(text(IDC_PROGRESS_TEXT), "Download Progress");
    EXPECT_EQ(catalog().selected.fileSize, "2048");
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Size: 2.00 KB\r\nAvailable Version: 2.1\r\nStatus: Not Downloaded");
}

// Choosing the entry already chosen refreshes nothing, so the markers survive. A different entry
// replaces them.
TEST_F(FileBoxTest, SameFileTwiceDoesNothing) {
    choose(1);
    ui.at(kMain, IDC_FILE_STATUS_MULTI).text = "marker";
    ui.at(kMain, IDC_DOWNLOAD).enabled = false;
    choose(1);
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "marker");
    EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD));
    choose(2);
    EXPECT_NE(text(IDC_FILE_STATUS_MULTI), "marker");
}

// The prompt entry disables Download, Cancel and Open and clears lastFileChoice. That is why
// choosing index 1 again afterwards counts as a new choice.
TEST_F(FileBoxTest, ThePromptEntryDisablesTheDownloadButtons) {
    choose(1);
    for (int id : {IDC_DOWNLOAD, IDC_CANCEL_DOWNLOAD, IDC_OPEN_FILE}) ui.at(kMain, id).enabled = true;
    ui.at(kMain, IDC_PROGRESS_TEXT).text = "Download Canceled";
    choose(0);
    for (int id : {IDC_DOWNLOAD, IDC_CANCEL_DOWNLOAD, IDC_OPEN_FILE}) EXPECT_FALSE(ui.enabled(kMain, id)) << id;
    EXPECT_EQ(windowState().lastFileChoice, "");
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Status: Select a File...");
    EXPECT_EQ(text(IDC_PROGRESS_TEXT), "Download Progress");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    choose(1);
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD)) << "after the prompt the same file counts again";
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// A file name sent by the store that leads out of the product folder is
// neither downloadable nor opened, whatever is on disk where it points.
TEST_F(DetailPanelTest, AFileNameThatLeavesTheProductFolderOpensNothing) {
    const std::string escape = "..\\..\\..\\..\\..\\..\\..\\windows\\notepad.exe";
    struct Case {
        const char* what;
        std::string files;
        int choose;  // file box entry to choose, 0 for a single file
    } cases[] = {
        {"single file", escape, 0},
        {"one of several files", "good.zip:100/" + escape + ":200", 2},
    };
    for (const Case& c : cases) {
        restart();
        // Session and folder are set again after restart(), as in SetUp.
        session().loggedIn = true;
        session().welcomeShown = true;
        downloads().downloadFolder = "C:\\Users\\demo\\AppData\\Roaming";
        add("p1", "Sky Pack", "10.00");
        own("p1", "Sky Pack", c.files);
        // What the name points at exists, and so do a record beside it.
        files.files["C:\\Users\\demo\\AppData\\Roaming\\OrvanePurchase\\tolstd\\" + escape] = "MZ";
        files.files["C:\\windows\\notepad.exe"] = "MZ";
        rows({"* Sky Pack"});
        select(0);
        if (c.choose > 0) {
            ui.comboSelect(kMain, IDC_FILE_BOX, c.choose);
            chooseFile();
        }
        // With several files the status goes to the multi-file control, and with one file to the
        // plain one.
        const int status = c.choose > 0 ? IDC_FILE_STATUS_MULTI : IDC_FILE_STATUS;
        EXPECT_NE(text(status).find("Status: Not Downloadable"), std::string::npos) << c.what << ": " << text(status);
        EXPECT_FALSE(ui.enabled(kMain, IDC_DOWNLOAD)) << c.what;
        EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE)) << c.what;

        // Clicking Open anyway must open nothing and show exactly one message box.
        ui.boxes.clear();
        mainWindowCommand(IDC_OPEN_FILE, kBnClicked);
        EXPECT_TRUE(ui.opened.empty()) << c.what;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.what;
        EXPECT_EQ(ui.boxes[0].text,
                  "There was an error locating the product download. Please re-download the software.");
    }
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// Store texts are shown as the store sent them: in a button caption an "&"
// is doubled, or it would vanish and underline the next letter.
TEST_F(DetailPanelTest, AnAmpersandInAnOfferedNameIsShownInTheCaption) {
    add("p1", "Sword & Sorcery", "10.00", "", "10|bndl-x");
    add("bndl-x", "Rock & Roll Pack", "20.00");
    rows({"Sword & Sorcery"});
    select(0);
    EXPECT_EQ(text(IDC_PRODUCT_TITLE), "Sword & Sorcery");
    // Only the button caption doubles the '&'. The title static text keeps the single '&'.
    EXPECT_EQ(text(IDC_BUNDLE_PRICING), "Add Rock && Roll Pack to your cart for 10% savings!");
    EXPECT_EQ(catalog().selected.offerBundleName, "Rock & Roll Pack") << "the name itself is kept as sent";
}

}  // namespace
}  // namespace orvane::test
