#include "catalog/detail_panel.h"

#include "account/purchases.h"
#include "base/file_name.h"
#include "base/money.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "platform/byte_size.h"
#include "net/store_request.h"
#include "net/store_state.h"

namespace orvane {

namespace {

constexpr std::size_t kPictureUrlMax = 99;
const char kSelectFilePrompt[] = "Select File...";

// Empties what a describe rebuilds; the support address is replaced at the
// end, the coupon code belongs to the coupons, and the size text is only
// rebuilt for an owned product.
void emptySelected(SelectedProduct& p) {
    for (std::string* field : {&p.productId, &p.name, &p.files, &p.availableVersion, &p.fileSize, &p.cartCode,
                               &p.price, &p.orderNumber, &p.salePrice, &p.bundleOffer, &p.offerBundleId,
                               &p.offerBundleName, &p.offerBundlePrice, &p.offerBundleCartCode})
        field->clear();
}

// An owned product: the fields of its purchase record and its file choice.
// The record is taken whole, however long, so that the order number and the
// price at its end are never lost.
void describeOwned(const std::string& record, DetailPanelModel& model) {
    CatalogState& c = catalog();
    SelectedProduct& p = c.selected;

    std::vector<std::string> f = splitFields(record, '*');
    auto field = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    p.productId = field(0);
    p.name = field(1);
    p.files = field(2);
    p.availableVersion = field(3);
    p.fileSize = field(4);
    p.cartCode = field(9);
    p.price = field(11);
    p.orderNumber = field(13);

    model.owned = true;
    if (p.files.find('/') == std::string::npos) {
        p.fileSizeText = formatByteSize(p.fileSize);
        // A name that is not a plain file name of the product folder (the
        // store sent "..\\..\\windows\\notepad.exe") can be neither
        // downloaded nor opened.
        model.singleFileReady = isSafeFileName(p.files);
    } else {
        c.multiFile = true;
        model.multiFile = true;
        p.fileSizeText.clear();
        model.fileBoxEntries.push_back(kSelectFilePrompt);
        // Every part keeps its place, even one without ":" (its name is the
        // whole part and its size unknown): the store numbers the files by
        // their position in this list when a download asks for one.
        for (const std::string& part : splitFields(p.files, '/')) {
            const std::size_t colon = part.find(':');
            FileEntry entry;
            entry.name = part.substr(0, colon);
            if (colon != std::string::npos) entry.size = part.substr(colon + 1);
            model.fileBoxEntries.push_back(entry.name);
            c.fileEntries.push_back(entry);
        }
    }
    model.orderText = "Order Number: " + p.orderNumber;
}

// The offer shown with a product: "percent|offered id". Shown only when the
// offered product is listed and the discount is above 5 percent. An offer
// without "|" names no product and shows nothing.
void describeOffer(const std::string& bundleOffer, DetailPanelModel& model) {
    CatalogState& c = catalog();
    std::vector<std::string> parts = splitFields(bundleOffer, '|');
    const std::string& percentText = parts[0];
    const std::string offeredId = parts.size() > 1 ? parts[1] : std::string();
    const double percent = parseAmount(percentText);
    OfferLookup offer = offerPrice(offeredId, parseDecimal(percentText));
    if (offer.index < 0 || offeredId.empty() || !(percent > 5)) return;

    model.offerShown = true;
    model.offerCaption = "Add " + offer.name + " to your cart for " + percentText + "% savings!";
    SelectedProduct& p = c.selected;
    p.offerBundleId = offeredId;
    p.offerBundleName = offer.name;
    p.offerBundlePrice = offer.offerPrice;
    p.offerBundleCartCode.clear();
    for (const ProductEntry& entry : c.products) {
        if (entry.productId() == offeredId) {
            p.offerBundleCartCode = entry.cartCode();
            break;
        }
    }
}

// A product the user does not own (or no one is logged in). Returns whether
// it is on sale.
bool describeForSale(const ProductEntry& entry, DetailPanelModel& model) {
    SelectedProduct& p = catalog().selected;
    p.productId = entry.productId();
    p.name = entry.name();
    p.cartCode = entry.cartCode();
    p.price = entry.price();
    p.salePrice = entry.salePrice();
    p.bundleOffer = entry.bundleOffer();
    const bool onSale = isMoneyText(p.salePrice) && isMoneyText(p.price) &&
                        parseAmount(p.salePrice) < parseAmount(p.price);

    // A bundle's own bundleOffer is its definition, not an offer; the bundle
    // prefix is recognised in any letter case, as the cart does.
    if (!p.bundleOffer.empty() && !isBundleId(p.productId)) describeOffer(p.bundleOffer, model);
    return onSale;
}

}  // namespace

OfferLookup offerPrice(const std::string& productId, const Decimal& percent) {
    OfferLookup offer;
    const std::vector<ProductRecord>& catalogue = catalog().catalogue;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const ProductRecord& record = catalogue[i];
        if (record.productId() != productId || record.hidden() != "No") continue;
        offer.index = static_cast<int>(i);
        offer.name = record.name();
        offer.price = record.price();
        offer.offerPrice = percent.units <= 0 ? record.price() : discountedPrice(record.price(), percent);
        break;
    }
    return offer;
}

DetailPanelModel describeProduct(int index, bool inCart) {
    CatalogState& c = catalog();
    DetailPanelModel model;
    emptySelected(c.selected);
    c.multiFile = false;
    c.fileEntries.clear();
    c.selectedIndex = index;
    const ProductEntry& entry = c.products[static_cast<std::size_t>(index)];
    model.title = entry.name();

    std::string record;
    bool onSale = false;
    if (lookupPurchase(entry.productId(), record) == kOwned) {
        describeOwned(record, model);
    } else {
        onSale = describeForSale(entry, model);
    }

    model.removeMode = inCart;
    model.buyCaption = model.removeMode ? "Remove ($" : "Add to Cart ($";
    model.summary = entry.summary();
    if (onSale) {
        model.buyCaption += c.selected.salePrice;
        model.saleLine =
            "This product is on sale! Now: $" + c.selected.salePrice + " (was $" + c.selected.price + ").";
    } else {
        model.buyCaption += entry.price();
    }
    model.buyCaption += ")";
    // A legacy product is only listed to its owners, so selected.price holds
    // the purchase's price, which the store may give as the amount once paid;
    // the catalogue's "legacy" keyword marks the product as well.
    const bool legacy = c.selected.price == "legacy" || entry.price() == "legacy";
    // A legacy product offers no amount; nor does a price that is neither a
    // number nor one of the store's keywords.
    const bool keyword = entry.price() == "beta" || entry.price() == "free";
    if (legacy || (!keyword && !isMoneyText(entry.price()))) model.buyCaption = "Add to Cart";
    c.selected.supportUrl = entry.supportUrl();

    // An address longer than 99 characters is not fetched (a cut address
    // would name another file); the picture is then empty, as for one that
    // cannot be fetched.
    const std::string url = legacy ? storeBase() + "/legacy.jpg"
                                   : storeBase() + "/vendors/" + store().identity.vendorId + "/" + entry.productId() +
                                         "/product_main.jpg";
    if (url.size() <= kPictureUrlMax) model.pictureUrl = url;
    return model;
}

}  // namespace orvane
