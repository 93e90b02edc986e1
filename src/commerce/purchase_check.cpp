#include "commerce/purchase_check.h"

#include "account/purchases.h"
#include "account/session.h"
#include "base/text.h"
#include "commerce/commerce_state.h"

namespace orvane {

namespace {
constexpr int kOrderNumberField = 13;
}  // namespace

std::vector<std::string> cartProductIds() {
    std::vector<std::string> ids;
    for (const CartItem& item : commerce().cart)
        if (!item.productId.empty()) ids.push_back(item.productId);
    return ids;
}

PurchaseCheck checkPurchaseWentThrough(const std::vector<std::string>& productIds) {
    PurchaseCheck check;
    if (productIds.empty() || fetchPurchases() < 0) return check;
    const PurchaseList& purchases = session().purchases;
    for (const std::string& id : productIds) {
        // Any record of the product counts, a voucher's too: it is what the
        // store keeps of a purchase, whether or not it makes an owner.
        const auto records = purchases.recordsOf(id);
        if (records.empty()) return PurchaseCheck{};
        if (check.orderNumber.empty()) check.orderNumber = purchaseField(purchases[records.front()], kOrderNumberField);
    }
    check.wentThrough = true;
    return check;
}

}  // namespace orvane
