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

// Sends the catalogue request unless one is on its way already: it needs no
// login, so it goes out as soon as the store is known and runs while the
// login is checked (or the login dialog is open).
void startCatalogue();

// Reads the catalogue: the request on its way (or one made now) is waited
// for; with waitForIt false, one still on its way is abandoned and the store
// counts as unreachable (a start-up that already found the store unreachable
// does not wait a second time).
int fetchCatalogue(bool waitForIt = true);

}  // namespace orvane
