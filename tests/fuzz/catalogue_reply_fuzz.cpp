// The catalogue reply: any bytes as the store's answer to the catalogue
// request, read at start-up (fetchCatalogue), listed, and every product shown
// in the detail panel (its prices, sale, bundle offer and files), with the
// demo account's purchases. Every record and list copy must read the fields
// that a plain split of the reply gives, cut to their capacities.
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/catalogue.h"
#include "store_startup_driver.h"

namespace {

// Capacities of the nineteen fields in the catalogue and in the list (0: whole).
const std::size_t kRecordCapacity[19] = {16, 100, 0, 10, 15000, 200, 150, 3, 2, 150, 150, 100, 0, 4, 2, 2, 255, 2, 180};
const std::size_t kEntryCapacity[19] = {16, 100, 0, 10, 15000, 200, 150, 3, 2, 100, 100, 11, 0, 4, 2, 2, 255, 1, 180};

std::string cut(const std::string& text, std::size_t capacity) {
    return capacity == 0 ? text : orvane::cutTo(text, capacity);
}

// The rows of the reply that are products, each as its split fields.
std::vector<std::vector<std::string>> referenceRows(const std::string& reply) {
    std::vector<std::vector<std::string>> out;
    const std::vector<std::string> rows = orvane::splitFields(reply, '\x02');
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields = orvane::splitFields(rows[i], '\x01');
        fields.resize(19);
        if (!cut(fields[0], kRecordCapacity[0]).empty()) out.push_back(std::move(fields));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Ports ports;
    orvane::fuzz::serveStore(ports, orvane::fuzz::kPurchasesReply, std::string(reinterpret_cast<const char*>(data), size));
    orvane::fuzz::browseEverything(ports);
    const int count = orvane::catalog().productCount;
    FUZZ_CHECK(count >= orvane::kCatalogueUnreachable);
    if (count > 0) FUZZ_CHECK(orvane::catalog().products.size() == static_cast<std::size_t>(count));
    for (const orvane::ProductRecord& record : orvane::catalog().catalogue) FUZZ_CHECK(!record.productId().empty());
    if (count <= 0) return 0;
    const auto expected = referenceRows(std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(expected.size() == orvane::catalog().catalogue.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const orvane::ProductRecord& record = orvane::catalog().catalogue[r];
        const orvane::ProductEntry entry = orvane::ProductEntry::fromRecord(record);
        for (int f = 0; f < 19; ++f) {
            const std::string inRecord = cut(expected[r][static_cast<std::size_t>(f)], kRecordCapacity[f]);
            FUZZ_CHECK(std::string(record.field(f)) == inRecord);
            FUZZ_CHECK(std::string(entry.field(f)) == cut(inRecord, kEntryCapacity[f]));
        }
        FUZZ_CHECK(entry.couponCode().empty());
    }
    return 0;
}
