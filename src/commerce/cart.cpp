#include "commerce/cart.h"

#include <cstdint>
#include <vector>

#include "account/session.h"
#include "catalog/catalog_state.h"
#include "commerce/commerce_state.h"
#include "net/store_state.h"
#include "account/purchases.h"
#include "base/money.h"
#include "base/text.h"

namespace orvane {

namespace {

// Capacities of the CartItem fields.
constexpr std::size_t kIdMax = 16, kNameMax = 100, kPriceMax = 6, kCouponMax = 16, kCartCodeMax = 2,
                      kVendorIdMax = 6, kVendorNameMax = 50, kLinkedMax = 16;

// A byte the product list cannot carry: a control byte or one of its
// separators.
bool breaksProductList(unsigned char c) { return c < 0x20 || c == 0x7F || c == '|' || c == '*'; }

// A name as the product list carries it: what the list cannot carry becomes
// a blank, the rest is form-encoded. The store knows the item by its id.
std::string listName(std::string name) {
    for (char& c : name)
        if (breaksProductList(static_cast<unsigned char>(c))) c = ' ';
    return formEncode(name);
}

bool owned(const std::string& productId) {
    std::string record;
    return lookupPurchase(productId, record) == kOwned;
}

void fillVendor(CartItem& item) {
    const StoreIdentity& identity = store().identity;
    item.vendorId = cutTo(identity.vendorId, kVendorIdMax);
    item.vendorName = cutTo(identity.vendorName, kVendorNameMax);
}

CartAddResult addSingle(const std::string& productId, const std::string& name, const std::string& price,
                        const std::string& couponCode, const std::string& cartCode, const std::string& linkedId) {
    CartItem& item = commerce().cart[static_cast<std::size_t>(cartFirstFree())];
    item.productId = cutTo(productId, kIdMax);
    item.name = cutTo(name, kNameMax);
    item.price = price;  // money texts are kept whole
    item.couponCode = cutTo(couponCode, kCouponMax);
    item.linkedId = cutTo(linkedId, kLinkedMax);
    item.tax = itemTax(item.price, session().taxRate);
    fillVendor(item);
    item.cartCode = cutTo(cartCode, kCartCodeMax);
    commerce().cartFilled = true;
    return kCartAdded;
}

// A member of a bundle as its definition places it: its listed catalogue
// record and its price at the bundle's own discount, in cents.
struct BundleMember {
    const ProductRecord* record;
    std::int64_t cents;
};

// The definition of a bundle is the bundleOffer of the last listed catalogue
// record with the bundle's id: a percent, "|", then member ids joined by ",".
// Each member is its last listed record; an id named twice counts once, and
// one that matches no listed record, or that the product list could not
// carry, names no member. Throws for a percent that is not a number (the
// caller turns that into -1).
std::vector<BundleMember> bundleMembers(const std::string& bundleId) {
    std::string definition;
    for (const ProductRecord& record : catalog().catalogue)
        if (record.productId() == bundleId && record.hidden() == "No") definition = record.bundleOffer();

    std::vector<std::string> parts = splitFields(definition, '|');
    const int percent = std::stoi(parts[0]);
    // A definition without "|" names no member.
    std::vector<std::string> ids;
    if (parts.size() > 1) ids = splitFields(parts[1], ',');

    std::vector<BundleMember> members;
    for (const std::string& memberId : ids) {
        // An empty id ("20|a,,b") names no product; a slot filled with it
        // would still count as free.
        if (memberId.empty() || !fitsProductList(memberId)) continue;
        bool named = false;
        for (const BundleMember& m : members) named = named || m.record->productId() == memberId;
        if (named) continue;
        const ProductRecord* found = nullptr;
        for (const ProductRecord& record : catalog().catalogue)
            if (record.productId() == memberId && record.hidden() == "No") found = &record;
        if (found) members.push_back({found, amountCents(discountedPrice(found->price(), Decimal{percent, 0}))});
    }
    return members;
}

// The members' sum, held within 64 bits (a price of eighteen digits is
// possible in a catalogue, never in a store's offer).
std::int64_t sumCents(const std::vector<BundleMember>& members) {
    std::int64_t sum = 0;
    for (const BundleMember& m : members) {
        if (m.cents > 0)
            sum = sum > INT64_MAX - m.cents ? INT64_MAX : sum + m.cents;
        else
            sum = sum < INT64_MIN - m.cents ? INT64_MIN : sum + m.cents;
    }
    return sum;
}

// The whole bundle's charge: the price shown for it, capped by its members'
// sum at the bundle's discount.
std::int64_t chargeCents(const std::vector<BundleMember>& members, const std::string& price) {
    const std::int64_t ceiling = sumCents(members);
    if (!isMoneyText(price)) return ceiling;
    const std::int64_t shown = amountCents(price);
    return shown < ceiling ? shown : ceiling;
}

// a x b / c rounded down, for 0 <= a < c and b >= 0: exact while a x b fits
// in 64 bits (every real price does), in long double beyond; never above b.
std::int64_t scaledDown(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (b == 0 || a <= INT64_MAX / b) return a * b / c;
    return static_cast<std::int64_t>(static_cast<long double>(a) * static_cast<long double>(b) / c);
}

// Each member's part of the charge, in proportion to its own price in the
// bundle: rounded down, the last member taking what the others leave, so that
// the parts add up to the charge exactly. A charge equal to the members' sum
// leaves every member at its own price; so do members whose prices cannot be
// shared out (one below zero, a sum beyond 64 bits).
std::vector<std::int64_t> memberParts(const std::vector<BundleMember>& members, std::int64_t charge) {
    const std::int64_t sum = sumCents(members);
    bool share = charge >= 0 && charge < sum && sum < INT64_MAX;
    for (const BundleMember& m : members) share = share && m.cents >= 0;
    std::vector<std::int64_t> parts;
    std::int64_t given = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!share)
            parts.push_back(members[i].cents);
        else if (i + 1 < members.size())
            parts.push_back(scaledDown(charge, members[i].cents, sum));
        else
            parts.push_back(charge - given);
        given += share ? parts.back() : 0;
    }
    return parts;
}

// The slot of a product already in the cart, or null.
CartItem* itemOf(const std::string& productId) {
    const std::string id = cutTo(productId, kIdMax);
    for (CartItem& item : commerce().cart)
        if (!item.productId.empty() && item.productId == id) return &item;
    return nullptr;
}

void makeMember(CartItem& item, const std::string& bundleId, const std::string& price, const std::string& cartCode) {
    item.price = price;  // money texts are kept whole
    item.couponCode.clear();  // a member carries no coupon
    item.linkedId = cutTo(bundleId, kLinkedMax);
    item.bundleMember = true;
    item.tax = itemTax(item.price, session().taxRate);
    fillVendor(item);
    item.cartCode = cutTo(cartCode, kCartCodeMax);
}

CartAddResult addBundle(const std::string& bundleId, const std::string& price, const std::string& cartCode) {
    const std::vector<BundleMember> members = bundleMembers(bundleId);
    const std::vector<std::int64_t> parts = memberParts(members, chargeCents(members, price));

    bool placed = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ProductRecord& record = *members[i].record;
        if (owned(record.productId())) continue;
        const std::string part = formatCents(parts[i]);
        if (CartItem* held = itemOf(record.productId())) {
            // One product never takes two slots (it would be charged twice).
            // The product that was added with this bundle as its offer
            // becomes the member, at its part of the bundle, unless it
            // already costs less; any other item keeps its slot and price.
            if (held->bundleMember || held->linkedId != bundleId || amountCents(held->price) < parts[i]) continue;
            makeMember(*held, bundleId, part, cartCode);
            placed = true;
            continue;
        }
        const int slot = cartFirstFree();
        if (slot < 0) return kCartBundleNoRoom;
        CartItem& item = commerce().cart[static_cast<std::size_t>(slot)];
        item = CartItem{};
        item.productId = cutTo(record.productId(), kIdMax);
        item.name = cutTo(record.name(), kNameMax);
        makeMember(item, bundleId, part, cartCode);
        commerce().cartFilled = true;
        placed = true;
    }
    return placed ? kCartAdded : kCartBundleNothingPlaced;
}

}  // namespace


int cartFirstFree() {
    const auto& cart = commerce().cart;
    for (int i = 0; i < kCartSlots; ++i)
        if (cart[static_cast<std::size_t>(i)].productId.empty()) return i;
    return -1;
}

int cartCount() {
    if (!store().storeReady) return 0;
    int n = 0;
    for (const CartItem& item : commerce().cart)
        if (!item.productId.empty()) ++n;
    return n;
}

void cartClear() {
    for (CartItem& item : commerce().cart) item = CartItem{};
}

CartAddResult cartAdd(const std::string& productId, const std::string& name, const std::string& price,
                      const std::string& couponCode, const std::string& cartCode, const std::string& linkedId) {
    if (!store().storeReady) return kCartStoreNotReady;
    if (!session().loggedIn) return kCartNotLoggedIn;
    if (price == "hide") return kCartHiddenPrice;
    if (productId.size() < 4 || name.size() < 4 || price.size() < 4) return kCartBadInput;
    // Each of these goes into the product list at checkout, where a
    // separator or control byte would break the record.
    for (const std::string* value : {&productId, &price, &couponCode, &cartCode, &linkedId})
        if (!fitsProductList(*value)) return kCartBadInput;
    // Slots hold the id cut to its capacity; itemOf compares in that form so
    // that an over-long id cannot be added twice.
    if (itemOf(productId)) return kCartAlreadyIn;
    try {
        if (cartCount() >= kCartSlots - 1) return kCartFull;
        if (owned(productId)) return kCartOwned;
        if (isBundleId(productId)) return addBundle(productId, price, cartCode);
        return addSingle(productId, name, price, couponCode, cartCode, linkedId);
    } catch (...) {
        return kCartBadInput;
    }
}

std::string bundleCharge(const std::string& bundleId, const std::string& price) {
    try {
        const std::vector<BundleMember> members = bundleMembers(bundleId);
        if (members.empty()) return price;
        return formatCents(chargeCents(members, price));
    } catch (...) {
        return price;
    }
}

bool fitsProductList(const std::string& value) {
    for (unsigned char c : value)
        if (breaksProductList(c)) return false;
    return true;
}

int cartLinkedId(const std::string& productId, std::string& out) {
    for (const CartItem& item : commerce().cart) {
        if (!item.productId.empty() && item.productId == productId && !item.linkedId.empty()) {
            out = item.linkedId;
            return 0;
        }
    }
    return 1;
}

int cartFindByName(const std::string& name, std::string& productId, std::string& linkedId) {
    for (const CartItem& item : commerce().cart) {
        if (!item.productId.empty() && item.name == name) {
            productId = item.productId;
            linkedId = item.linkedId;
            return 0;
        }
    }
    return 1;
}

int cartRemove(const std::string& productId) {
    std::string target = productId;
    cartLinkedId(productId, target);

    int result = 0;
    if (isBundleId(target)) {
        // The bundle's members and every product offered with it.
        for (CartItem& item : commerce().cart) {
            if (!item.productId.empty() && item.linkedId == target) {
                item = CartItem{};
                result = 1;
            }
        }
    } else {
        CartItem* found = nullptr;
        for (CartItem& item : commerce().cart) {
            if (!item.productId.empty() && item.productId == productId) {
                found = &item;
                break;
            }
        }
        if (!found) return 0;
        if (!found->linkedId.empty()) {
            const std::string linked = found->linkedId;
            for (CartItem& item : commerce().cart) {
                if (!item.productId.empty() && item.productId == linked) {
                    item = CartItem{};
                    break;
                }
            }
        }
        *found = CartItem{};
        result = 1;
    }
    if (!store().storeReady || cartCount() == 0) commerce().cartFilled = false;
    return result;
}

int cartRemoveBundleMembers(const std::string& bundleId) {
    int result = 0;
    for (CartItem& item : commerce().cart) {
        if (!item.productId.empty() && item.bundleMember && item.linkedId == bundleId) {
            item = CartItem{};
            result = 1;
        }
    }
    if (result && (!store().storeReady || cartCount() == 0)) commerce().cartFilled = false;
    return result;
}

bool fitsItemPrice(const std::string& price) { return price.size() >= 4 && price.size() <= kPriceMax; }

RepriceResult cartReprice(const std::string& productId, const std::string& price, const std::string& couponCode) {
    if (!fitsItemPrice(price)) return kRepriceRefused;
    CartItem* item = itemOf(productId);
    if (!item) return kRepriceRefused;
    if (amountCents(price) > amountCents(item->price)) return kRepriceHigher;
    item->price = price;
    item->couponCode = cutTo(couponCode, kCouponMax);
    item->tax = itemTax(item->price, session().taxRate);
    return kRepriced;
}

bool cartBundleMember(const std::string& productId) {
    const CartItem* item = itemOf(productId);
    return item && item->bundleMember;
}

int cartItemPrice(const std::string& productId, std::string& out) {
    for (const CartItem& item : commerce().cart) {
        if (!item.productId.empty() && item.productId == productId) {
            out = item.price;
            return 0;
        }
    }
    return 1;
}

CartTotals cartTotals() {
    CartTotals totals;
    for (const CartItem& item : commerce().cart) {
        if (item.productId.empty()) continue;
        totals.subtotalCents += amountCents(item.price);
        totals.taxCents += amountCents(item.tax);
    }
    return totals;
}

CartPresence cartState(const std::string& productId) {
    const std::string& vendorId = store().identity.vendorId;
    const bool bundle = isBundleId(productId);
    for (const CartItem& item : commerce().cart) {
        if (item.productId.empty()) continue;
        if (item.productId == productId && item.vendorId == vendorId) return item.linkedId.empty() ? kInCart : kInCartLinked;
        if (item.linkedId.size() > 4 && bundle && item.linkedId == productId && item.vendorId == vendorId) return kInCart;
    }
    return kNotInCart;
}

void buildProductList() {
    commerce().checkoutReply.clear();
    commerce().summaryText.clear();
    commerce().totalText.clear();
    commerce().subtotalCents = 0;
    commerce().checkoutOutcome = 0;
    commerce().productList = "&productlist=";
    for (const CartItem& item : commerce().cart) {
        if (item.productId.empty()) continue;
        // The fourth field is the linked id when there is one: a product added
        // with a bundle offer sends the offer's id, not its coupon code.
        commerce().productList += rawValue(item.productId) + "|" + listName(item.name) + "|" + rawValue(item.price) +
                                  "|" + rawValue(item.linkedId.size() > 4 ? item.linkedId : item.couponCode) + "|" +
                                  rawValue(item.tax) + "|" + rawValue(item.vendorId) + "|" +
                                  listName(item.vendorName) + "|" + rawValue(item.cartCode) + "*";
        commerce().subtotalCents += amountCents(item.price);
        commerce().totalText = formatCents(commerce().subtotalCents);
    }
}

}  // namespace orvane
