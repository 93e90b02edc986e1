#include "catalog/catalogue.h"

#include <algorithm>
#include <string>
#include <memory>
#include <vector>

#include "catalog/catalog_state.h"
#include "net/store_state.h"
#include "net/store_request.h"
#include "base/text.h"

namespace orvane {

void startCatalogue() {
    CatalogState& c = catalog();
    if (!store().storeReady || c.cataloguePending) return;
    const std::string body = "action=catalog&vendorid=" + store().identity.vendorId + "&version=2.11&tamo=2" +
                             "&channel=" + "0" + "&productid=";
    c.cataloguePending = startExchange(storeExchange("/orvanepurchase1.asp", body, ExchangeKind::Catalogue));
}

int fetchCatalogue(bool waitForIt) {
    if (!store().storeReady) return kCatalogueUnavailable;
    try {
        CatalogState& c = catalog();
        startCatalogue();
        std::unique_ptr<PendingExchange> pending = std::move(c.cataloguePending);
        ExchangeResult result;
        if (pending && (waitForIt || pending->done())) result = finishExchange(pending.get());
        pending.reset();  // one not waited for is abandoned
        c.catalogue.clear();
        if (!result.answered()) return kCatalogueUnreachable;

        std::string& reply = result.reply;
        if (startsWith(reply, "<!DOCTYPE")) return kCatalogueErrorPage;
        // A line end after the reply (as a script's last print leaves it)
        // does not change what the reply says.
        const std::size_t end = reply.find_last_not_of("\r\n");
        if (reply.compare(0, end == std::string::npos ? 0 : end + 1, "err:version") == 0)
            return kCatalogueOutdatedClient;
        if (startsWith(reply, "Error:1")) return 0;
        if (reply.empty()) return 0;

        // Row 0 is a header the client does not read. A row with fewer than
        // nineteen fields keeps the ones it has; the rest stay empty. A row
        // without a product id (the empty row after a trailing separator, or a
        // reply of separators only) is no product. The rows are read in place:
        // a large catalogue is held once, as its records, in the reply itself
        // (taken over from the request, not copied).
        catalog().catalogue.reserve(static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '\x02')));
        const SharedText kept(trimmedToSize(std::move(reply)));
        for (std::size_t next = kept->find('\x02'); next != std::string::npos;) {
            const std::size_t begin = next + 1;
            next = kept->find('\x02', begin);
            ProductRecord record = ProductRecord::fromRow(kept, begin, next == std::string::npos ? kept->size() : next);
            if (!record.field(0).empty()) catalog().catalogue.push_back(std::move(record));
        }
        catalog().catalogueLoaded = true;
        return static_cast<int>(catalog().catalogue.size());
    } catch (...) {
        catalog().catalogue.clear();
        return kCatalogueUnavailable;
    }
}

}  // namespace orvane
