// The purchases reply: any bytes as the store's answer to the purchases
// request (the login check at start-up), then the library listed from it:
// ownership of every product, the file box of an owned product with several
// files and the status of each file.
#include "account/purchases.h"
#include "account/session.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "store_startup_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Ports ports;
    orvane::fuzz::serveStore(ports, std::string(reinterpret_cast<const char*>(data), size),
                             orvane::fuzz::catalogueOfPurchases());
    orvane::fuzz::browseEverything(ports);

    // The list's answer and the panel's lookup agree on every product; an
    // owned product's record is one of the purchases, of that product.
    for (const orvane::ProductEntry& product : orvane::catalog().products) {
        std::string record;
        const orvane::Ownership answer = orvane::lookupPurchase(product.productId(), record);
        FUZZ_CHECK(orvane::ownership(product.productId()) == answer);
        if (answer == orvane::kOwned) FUZZ_CHECK(orvane::toLower(orvane::purchaseField(record, 0)) ==
                                                 orvane::toLower(product.productId()));
    }
    for (std::string_view record : orvane::session().purchases)
        for (int i = -1; i < 16; ++i) orvane::purchaseField(record, i);
    if (!orvane::session().loggedIn) FUZZ_CHECK(orvane::session().purchases.empty());
    return 0;
}
