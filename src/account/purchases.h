// The account's purchases, which are also the login check.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Results of fetchPurchases besides n >= 0, the number of purchases stored
// (0 also for "Error: 2", an account without purchases).
enum PurchasesResult : int {
    kPurchasesStoreNotReady = -1,
    kPurchasesNoCredentials = -2,
    kPurchasesRejected = -3,    // "Error:1": the remembered login is forgotten, the held one emptied
    kPurchasesOtherReply = -4,  // any other reply, an empty one included
    kPurchasesUnreachable = -5, // the store did not answer (no connection, certificate refused, time-out)
    kPurchasesFailed = -6,      // a failure while reading the reply
};

int fetchPurchases();

// Results of lookupPurchase.
enum Ownership : int {
    kOwned = 1,  // the record is copied to out
    kNotOwned = 0,
    kNobodyLoggedIn = -1,
    kNoProductId = -2,
};

Ownership lookupPurchase(const std::string& productId, std::string& out);

// The same answer without the record: for a list fill, which asks for every
// product twice.
Ownership ownership(std::string_view productId);

// Field i of a purchase record ("*"-separated), empty when it has fewer fields.
std::string purchaseField(std::string_view record, int index);

}  // namespace orvane
