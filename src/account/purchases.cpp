#include "account/purchases.h"

#include <algorithm>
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
        const std::string header = reply.substr(0, reply.find('|'));
        if (startsWith(header, "success")) {
            // Logged in means named: a reply that greets nobody logs nobody
            // in, and then nothing is owned either.
            if (!wellFormedHeader(header)) return kPurchasesOtherReply;
            // The records are held as places in the reply, which is kept.
            // A row too short to hold a product id, a name and a file field
            // cannot be an ownership record; keeping it would only make an
            // empty product id look purchased.
            session().purchases = PurchaseList::fromReply(std::move(reply));
            session().loggedIn = true;
            upgradeRememberedLogin();
            takeAccountFields(header);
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

// Whether the product is owned: a record of it with a file field (a row of
// fewer fields cannot say) that is not exactly "VOUCHER"; the first such
// record goes to `record` when asked for.
Ownership ownershipOf(std::string_view productId, std::string_view* record) {
    if (!session().loggedIn) return kNobodyLoggedIn;
    if (productId.empty()) return kNoProductId;
    const PurchaseList& list = session().purchases;
    for (std::uint32_t i : list.recordsOf(productId)) {
        const std::string_view candidate = list[i];
        if (std::count(candidate.begin(), candidate.end(), '*') < 2) continue;
        if (purchaseRecordField(candidate, 2) == "VOUCHER") continue;
        if (record) *record = candidate;
        return kOwned;
    }
    return kNotOwned;
}

}  // namespace

std::string purchaseField(std::string_view record, int index) { return std::string(purchaseRecordField(record, index)); }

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

Ownership ownership(std::string_view productId) { return ownershipOf(productId, nullptr); }

Ownership lookupPurchase(const std::string& productId, std::string& out) {
    std::string_view record;
    const Ownership answer = ownershipOf(productId, &record);
    if (answer == kOwned) out = record;
    return answer;
}

}  // namespace orvane
