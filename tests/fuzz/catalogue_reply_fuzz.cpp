// The catalogue reply: any bytes as the store's answer to the catalogue
// request, read at start-up (fetchCatalogue), listed, and every product shown
// in the detail panel (its prices, sale, bundle offer and files), with the
// demo account's purchases.
#include "catalog/catalog_state.h"
#include "catalog/catalogue.h"
#include "store_startup_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Ports ports;
    orvane::fuzz::serveStore(ports, orvane::fuzz::kPurchasesReply, std::string(reinterpret_cast<const char*>(data), size));
    orvane::fuzz::browseEverything(ports);
    const int count = orvane::catalog().productCount;
    FUZZ_CHECK(count >= orvane::kCatalogueUnreachable);
    if (count > 0) FUZZ_CHECK(orvane::catalog().products.size() == static_cast<std::size_t>(count));
    for (const orvane::ProductRecord& record : orvane::catalog().catalogue) FUZZ_CHECK(!record.productId().empty());
    return 0;
}
