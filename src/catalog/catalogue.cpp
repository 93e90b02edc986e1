#include "catalog/catalogue.h"

#include <string>
#include <vector>

#include "catalog/catalog_state.h"
#include "net/store_state.h"
#include "net/store_request.h"
#include "base/text.h"

namespace orvane {

int fetchCatalogue() {
    if (!store().storeReady) return kCatalogueUnavailable;
    try {
        const std::string body = "action=catalog&vendorid=" + store().identity.vendorId + "&version=2.11&tamo=2" + "&channel=" +
                        "0" + "&productid=";
        StoreRequest request;
        request.setSecure(true);
        request.setUrl(storeUrl("/orvanepurchase1.asp"));
        request.setBody(body);
        request.perform();
        catalog().catalogue.clear();

        const std::string& reply = request.reply;
        if (startsWith(reply, "<!DOCTYPE")) return kCatalogueErrorPage;
        if (reply == "err:version") return kCatalogueOutdatedClient;
        if (startsWith(reply, "Error:1")) return 0;
        if (request.replyLength <= 0) return request.replyLength;

        std::vector<std::string> rows = splitFields(reply, '\x02');
        // Row 0 is a header the client does not read. A row with fewer than
        // nineteen fields keeps the ones it has; the rest stay empty.
        catalog().catalogue.reserve(rows.size() - 1);
        for (std::size_t i = 1; i < rows.size(); ++i)
            catalog().catalogue.push_back(ProductRecord::fromFields(splitFields(rows[i], '\x01')));
        catalog().catalogueLoaded = true;
        return static_cast<int>(rows.size() - 1);
    } catch (...) {
        catalog().catalogue.clear();
        return kCatalogueUnavailable;
    }
}

}  // namespace orvane
