// The store this program serves: its identity, the vendor login's parameters
// and whether store requests may be made yet. Written by the store start-up;
// read by every store request.
#pragma once

#include <string>

#include "orvane_config.h"

namespace orvane {

struct StoreIdentity {
    std::string vendorName;
    std::string vendorId;
    std::string vendorPassword;
};

struct StoreState {
    StoreIdentity identity;
    // "&vendor=...&vendorid=...&vendorpwd=...&channel=0", appended by the checkout requests.
    std::string vendorParams;
    std::string currencySymbol;
    std::string versionSuffix = "&version=2.11&tamo=2";
    // The title's tail, without a closing parenthesis: " (Version 2.0.2.9".
    std::string versionText = std::string(" (Version ") + config::version;
    // Set by the vendor login; until then every store request refuses.
    bool storeReady = false;
};

StoreState& store();

}  // namespace orvane
