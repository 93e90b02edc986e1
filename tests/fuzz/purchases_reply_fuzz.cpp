// The purchases reply: any bytes as the store's answer to the purchases
// request (the login check at start-up), then the library listed from it:
// ownership of every product, the file box of an owned product with several
// files and the status of each file.
#include "account/purchases.h"
#include "account/session.h"
#include "catalog/catalog_state.h"
#include "store_startup_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Ports ports;
    orvane::fuzz::serveStore(ports, std::string(reinterpret_cast<const char*>(data), size),
                             orvane::fuzz::catalogueOfPurchases());
    orvane::fuzz::browseEverything(ports);

    // The index and the scan agree on every product.
    const orvane::OwnershipIndex index;
    for (const orvane::ProductEntry& product : orvane::catalog().products) {
        std::string record;
        FUZZ_CHECK(index.lookup(product.productId()) == orvane::lookupPurchase(product.productId(), record));
    }
    for (const std::string& record : orvane::session().purchases)
        for (int i = -1; i < 16; ++i) orvane::purchaseField(record, i);
    if (!orvane::session().loggedIn) FUZZ_CHECK(orvane::session().purchases.empty());
    return 0;
}
