// The 20-slot cart: adding single products and bundles, removing with the
// linked items, the state of a product, and the product list sent at checkout.
// The slots are commerce().cart; a slot with an empty productId is free.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/product_record.h"

namespace orvane {

// Result of cartAdd.
enum CartAddResult : int {
    kCartAdded = 1,                // the product, or at least one bundle member, was placed
    kCartStoreNotReady = 0,        // no store identity yet
    kCartBadInput = -1,            // id, name or price under 4 characters, or the add failed
    kCartAlreadyIn = -2,           // an item with this product id is in the cart
    kCartFull = -3,                // 19 or more slots in use
    kCartOwned = -4,               // the account owns the product
    kCartNotLoggedIn = -5,         // no one is logged in
    kCartHiddenPrice = -6,         // the price text is "hide"
    kCartBundleNoRoom = -7,        // the bundle ran out of slots; members placed before stay
    kCartBundleNothingPlaced = -8, // no member of the bundle was placed
};

// Adds a product, or for a bundle id its members. A bundle's members are
// charged the price the customer was shown for the bundle (price: its own or
// the offer's, see bundleCharge), spread over them; a single product of the
// cart that was added with this bundle as its offer becomes its member.
// linkedId is the bundle offered with a single product (empty when none). A
// product whose id, price, codes or linked id could not travel whole in the
// product list (fitsProductList) is refused with kCartBadInput.
CartAddResult cartAdd(const std::string& productId, const std::string& name, const std::string& price,
                      const std::string& couponCode, const std::string& cartCode, const std::string& linkedId);

// What a whole bundle costs in the cart when it is offered at price: that
// price, but never more than its members at the bundle's own discount (the
// store's definition is the ceiling); those members' sum when price is not
// an amount. price itself when the bundle's definition cannot be read.
std::string bundleCharge(const std::string& bundleId, const std::string& price);

// A value that can travel whole as a field of the product list sent at
// checkout: no control byte (below 0x20, or 0x7F) and neither of the list's
// separators "|" and "*". The store decodes the form before it splits the
// list, so no encoding can protect those; every other byte is encoded.
bool fitsProductList(const std::string& value);

// Removes a product with every item linked with it; 1 when something went.
int cartRemove(const std::string& productId);

// 0 not in the cart, 1 in the cart (a bundle: any member is), 2 in the cart
// with a linked id.
enum CartPresence : int { kNotInCart = 0, kInCart = 1, kInCartLinked = 2 };
CartPresence cartState(const std::string& productId);

// 0 and out = the linked id of the first item of that product that has one;
// 1 (out untouched) when there is none.
int cartLinkedId(const std::string& productId, std::string& out);

// 0 and the product id and linked id of the first item with exactly this
// name; 1 (outputs untouched) when there is none.
int cartFindByName(const std::string& name, std::string& productId, std::string& linkedId);

// Empties the slots that an earlier expansion of this bundle placed (its
// members), leaving the products added on their own with the bundle as their
// offer; 1 when something was removed.
int cartRemoveBundleMembers(const std::string& bundleId);

// Whether a price fits an item's price field: 4 to 6 characters ("0.00" to
// "999.99"). A shorter one is refused by cartAdd and cartReprice.
bool fitsItemPrice(const std::string& price);

// Gives the first item of this product a new price and coupon code, with the
// tax of the new price; the item keeps its slot and everything linked with it.
// A price the cart already holds is never raised.
enum RepriceResult : int {
    kRepriced = 1,
    kRepriceRefused = 0,  // no item of the product, or the price does not fit the item's field (fitsItemPrice)
    kRepriceHigher = -1,  // the item already costs less than the new price
};
RepriceResult cartReprice(const std::string& productId, const std::string& price, const std::string& couponCode);

// Whether the product is in the cart as a member of a bundle (placed by the
// bundle's expansion, not added on its own).
bool cartBundleMember(const std::string& productId);

// 0 and out = the price charged for the first item of this product; 1 (out
// untouched) when it is not in the cart.
int cartItemPrice(const std::string& productId, std::string& out);

// Sums over the filled slots, in cents.
struct CartTotals {
    std::int64_t subtotalCents = 0;
    std::int64_t taxCents = 0;
};
CartTotals cartTotals();

// Filled slots; 0 while the store is not ready.
int cartCount();
// Lowest free slot, or -1.
int cartFirstFree();
// Empties all 20 slots.
void cartClear();

// Fills productList ("&productlist=" + one "|"-joined record per item, each
// ending with "*"), subtotal and totalText; empties the checkout's texts.
// Every field is encoded for the form: names and the vendor name with
// formEncode (a separator byte in a name is sent as a blank), the others with
// rawValue, so that a value without form bytes goes out as it is.
void buildProductList();

}  // namespace orvane
