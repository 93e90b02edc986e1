// The right half of the main window: what it shows of the product selected in
// the list (picture, prices, bundle offer and, for an owned product, its
// files), computed here; the main window renders it.
#pragma once

#include <string>
#include <vector>

#include "base/money.h"

namespace orvane {

// A product offered at a discount, looked up in the raw catalogue.
struct OfferLookup {
    int index = -1;          // first listed catalogue record with the id, -1 when none
    std::string name;        // that record's name
    std::string price;       // its price text
    std::string offerPrice;  // the price text itself for a percent of 0 or less, else the discounted price
};

OfferLookup offerPrice(const std::string& productId, const Decimal& percent);

// What the detail panel shows of one product.
struct DetailPanelModel {
    bool owned = false;          // library mode; otherwise store mode
    std::string title;
    std::string summary;
    std::string orderText;       // the order information link
    std::string buyCaption;      // Add to Cart's caption
    bool removeMode = false;     // the buy button offers "Remove"
    std::string saleLine;        // empty when not on sale
    bool offerShown = false;     // the Bundle Pricing box with its caption
    std::string offerCaption;
    std::string pictureUrl;      // empty: no picture is fetched (the empty picture is drawn)
    // Owned products only.
    bool multiFile = false;
    std::vector<std::string> fileBoxEntries;  // "Select File..." first, then the file names
    bool singleFileReady = false;             // one file: Download File may be used
};

// Describes products[index] and makes it the selected product (its fields,
// selectedIndex, multiFile and the file entries of the catalogue's part).
// inCart: the product is in the cart (the buy button then offers "Remove").
DetailPanelModel describeProduct(int index, bool inCart);

// The status line shown before a file of a product with several files is chosen.
inline constexpr const char* kSelectFileStatus = "File Status: Select a File...";

}  // namespace orvane
