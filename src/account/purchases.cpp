#include "account/purchases.h"

#include <vector>

#include "account/remembered_login.h"
#include "account/session.h"
#include "net/store_state.h"
#include "net/store_request.h"
#include "base/secret_body.h"
#include "base/text.h"
#include "platform/diag_log.h"

namespace orvane {

namespace {

// The account's header: "success" (or "Error: 2"), the display name, any
// text, the tax rate and the verified flag, joined by "*". A header without a
// display name or with fewer fields is not an answer of the purchases script.
bool wellFormedHeader(const std::string& header) {
    std::vector<std::string> f = splitFields(header, '*');
    return f.size() >= 5 && !f[1].empty();
}

// Name, tax rate and verified flag from the "*"-separated header fields.
// The flag is the store's latest word on the account: an answer for an
// account not (yet) verified clears what an earlier login set.
void takeAccountFields(const std::string& header) {
    std::vector<std::string> f = splitFields(header, '*');
    session().userName = f[1];
    session().taxRate = f[3];
    session().accountVerified = f[4] == "1" ? 1 : 0;
}

// The purchases request and its reply, for fetchPurchases.
int askForPurchases() {
    try {
        session().loggedIn = false;
        SecretBody body;
        body.add("action=getpurchases").add(store().versionSuffix).add("&email=").raw(session().email);
        body.add("&password=").raw(session().password).add("&vendorid=").add(store().identity.vendorId);
        bool reached = false;
        std::string reply = postToStore("/orvanepurchase1.asp", body.take(), &reached, ExchangeKind::Purchases);
        if (!reached) {
            session().purchases.clear();
            return kPurchasesUnreachable;
        }
        session().purchases.clear();
        std::vector<std::string> rows = splitFields(reply, '|');
        if (startsWith(rows[0], "success")) {
            // Logged in means named: a reply that greets nobody logs nobody
            // in, and then nothing is owned either.
            if (!wellFormedHeader(rows[0])) return kPurchasesOtherReply;
            session().loggedIn = true;
            upgradeRememberedLogin();
            takeAccountFields(rows[0]);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                // A row too short to hold a product id, a name and a file field
                // cannot be an ownership record; keeping it would only make
                // an empty product id look purchased.
                std::string record = rows[i].empty() ? std::string() : rows[i].substr(1);
                if (splitFields(record, '*').size() < 3) continue;
                session().purchases.push_back(record);
            }
            return static_cast<int>(session().purchases.size());
        }
        if (startsWith(reply, "Error:1")) {
            forgetRememberedLogin();
            session().email.clear();
            session().password.clear();
            session().accountVerified = 0;
            return kPurchasesRejected;
        }
        if (startsWith(reply, "Error: 2")) {
            if (!wellFormedHeader(reply)) return kPurchasesOtherReply;
            takeAccountFields(reply);
            session().loggedIn = true;
            upgradeRememberedLogin();
            return 0;
        }
        return kPurchasesOtherReply;
    } catch (...) {
        return kPurchasesFailed;
    }
}

const char* loginResult(int result) {
    switch (result) {
    case kPurchasesRejected:
        return "rejected";
    case kPurchasesOtherReply:
        return "other-reply";
    case kPurchasesUnreachable:
        return "unreachable";
    case kPurchasesFailed:
        return "failed";
    default:
        return result < 0 ? "failed" : session().accountVerified ? "accepted" : "unverified";
    }
}

}  // namespace

std::string purchaseField(const std::string& record, int index) {
    std::vector<std::string> f = splitFields(record, '*');
    return index >= 0 && index < static_cast<int>(f.size()) ? f[index] : std::string();
}

int fetchPurchases() {
    if (!store().storeReady) return kPurchasesStoreNotReady;
    if (!usableCredentials(session().email, session().password)) return kPurchasesNoCredentials;
    // Taken first: a refused login empties the held one.
    const std::string account = session().email;
    const int result = askForPurchases();
    logEvent(LogEvent::Login, {{"account", account},
                               {"result", loginResult(result)},
                               {"purchases", result >= 0 ? std::to_string(result) : std::string()}});
    return result;
}

OwnershipIndex::OwnershipIndex() : loggedIn_(session().loggedIn) {
    if (!loggedIn_) return;
    for (const std::string& record : session().purchases) {
        std::vector<std::string> f = splitFields(record, '*');
        if (f.size() >= 3 && f[2] != "VOUCHER") owned_.insert(toLower(f[0]));
    }
}

Ownership OwnershipIndex::lookup(const std::string& productId) const {
    if (!loggedIn_) return kNobodyLoggedIn;
    if (productId.empty()) return kNoProductId;
    return owned_.count(toLower(productId)) ? kOwned : kNotOwned;
}

Ownership lookupPurchase(const std::string& productId, std::string& out) {
    if (!session().loggedIn) return kNobodyLoggedIn;
    if (productId.empty()) return kNoProductId;
    const std::string wanted = toLower(productId);
    for (const std::string& record : session().purchases) {
        std::vector<std::string> f = splitFields(record, '*');
        if (f.size() < 3) continue;
        if (toLower(f[0]) == wanted && f[2] != "VOUCHER") {
            out = record;
            return kOwned;
        }
    }
    return kNotOwned;
}

}  // namespace orvane
