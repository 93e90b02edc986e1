// The vendor's catalogue, fetched whole from the store.
#pragma once

namespace orvane {

// Results of fetchCatalogue besides n > 0, the number of products parsed
// into catalog().catalogue.
enum CatalogueResult : int {
    kCatalogueEmpty = 0,            // refused ("Error:1"), empty, or only the header row
    kCatalogueUnavailable = -1,     // store not ready, or a failure while reading the reply
    kCatalogueOutdatedClient = -2,  // "err:version"
    kCatalogueErrorPage = -3,       // the store answered with a web page
    kCatalogueUnreachable = -4,     // the store did not answer at all
};

int fetchCatalogue();

}  // namespace orvane
