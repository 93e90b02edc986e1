/*
 * Unit tests for the cart, which keeps 20 slots where a free slot has an empty product id. Each
 * test sets up shared state through the session(), store(), catalog() and commerce() accessors,
 * then drives cartAdd and checks the slots and result codes it leaves. The tests cover single
 * adds, bundles that expand into discounted members from catalogue records, bundleCharge,
 * cartReprice, removal of linked items, and the lookups cartState, cartLinkedId and
 * cartFindByName. They also cover buildProductList and how its form-encoded text reads back. Tests
 * that loop over cases call restart() at the start of each case, so no case sees another's slots
 * or catalogue.
 */
#include <iterator>
#include <string>
#include <vector>

#include "base/money.h"
#include "commerce/cart.h"
#include "base/text.h"
#include "fakes.h"
#include "form_value.h"

namespace orvane::test {
namespace {

// The fixture starts each test past cartAdd's first two gates. Its helpers list catalogue records,
// mark products as owned, and read back the slot ids in slot order.
class CartTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        // Without these two settings, cartAdd answers kCartStoreNotReady or kCartNotLoggedIn
        // before any other check, as ChecksApplyInTheirOrder shows.
        makeStoreReady();
        session().loggedIn = true;
    }

    // A catalogue record (the raw records that bundles are expanded from).
    static void list(const std::string& id, const std::string& name, const std::string& price,
                     const std::string& bundleOffer = "", const std::string& hidden = "No") {
        // Records are appended, so a later record with the same id comes after an earlier one;
        // LastListedDefinitionAndMemberRecordWin depends on that order. A bundle offer reads as
        // "percent|member,member".
        ProductRecord r;
        r.setProductId(id);
        r.setName(name);
        r.setPrice(price);
        r.setHidden(hidden);
        r.setBundleOffer(bundleOffer);
        catalog().catalogue.push_back(r);
    }
    static void own(const std::string& id) {
        // Appends a purchase record split by '*' whose first field is the id. The other fields are
        // fixed, so owned records differ only by their id.
        session().purchases.push_back(id + "*Owned " + id + "*setup.exe*1.0*100****US**9.99**1001");
    }
    // The product ids of the 20 slots, "" for a free one.
    static std::vector<std::string> slotIds() {
        std::vector<std::string> ids;
        // A free slot adds "" at its place, so two calls can be compared slot by slot to show that
        // nothing moved.
        for (const CartItem& item : commerce().cart) ids.push_back(item.productId);
        return ids;
    }
    static std::vector<std::string> filledIds() {
        std::vector<std::string> ids;
        // Free slots are dropped but slot order is kept, so expected lists name ids in the order
        // their slots were filled.
        for (const CartItem& item : commerce().cart)
            if (!item.productId.empty()) ids.push_back(item.productId);
        return ids;
    }
    static int addSingle(const std::string& id, const std::string& linked = "") {
        // Every single gets the name "Name of <id>", which cartFindByName looks up later, and a
        // price of 10.00 with code US. The ids used here never start with the bundle prefix, so
        // they are never expanded.
        return cartAdd(id, "Name of " + id, "10.00", "", "US", linked);
    }
    // The bundle of the examples: 20 percent on mem-a (10.00) and mem-b (5.99).
    static void listBundleX(const std::string& bundleId = "bndl-x") {
        // 10.00 × 0.80 = 8.00 and 5.99 × 0.80 = 4.792, kept as 4.79. The members come to 12.79,
        // below the bundle's own 15.99.
        list(bundleId, "Bundle X", "15.99", "20|mem-a,mem-b");
        list("mem-a", "Product A", "10.00");
        list("mem-b", "Product B", "5.99");
    }
};

TEST_F(CartTest, SingleAddFillsTheLowestFreeSlot) {
    session().taxRate = "0.07";
    // A non-empty product id is enough to make slot 0 taken, so the add lands in slot 1.
    commerce().cart[0].productId = "busy";
    ASSERT_EQ(cartAdd("abc01", "Sky Pack", "29.99", "SAVE10", "US", "bndl-sky"), kCartAdded);
    const CartItem& item = commerce().cart[1];
    EXPECT_EQ(item.productId, "abc01");
    EXPECT_EQ(item.name, "Sky Pack");
    EXPECT_EQ(item.price, "29.99");
    EXPECT_EQ(item.couponCode, "SAVE10");
    // 29.99 × 0.07 = 2.0993, rounded to cents as 2.10. The vendor fields come from the store's
    // identity and not from any cartAdd argument.
    EXPECT_EQ(item.tax, "2.10");
    EXPECT_EQ(item.cartCode, "US");
    EXPECT_EQ(item.vendorId, "tolstd");
    EXPECT_EQ(item.vendorName, "Tollan Studios");
    EXPECT_EQ(item.linkedId, "bndl-sky");
    EXPECT_TRUE(commerce().cartFilled);
}

TEST_F(CartTest, ItemTaxIsFixedWhenPlaced) {
    struct Case {
        const char* rate;
        const char* price;
        const char* tax;
    } cases[] = {{"0.0825", "19.99", "1.65"}, {"", "19.99", "0.00"}, {"0.07", "7.50", "0.53"}};
    for (const Case& c : cases) {
        cartClear();
        session().taxRate = c.rate;
        ASSERT_EQ(cartAdd("abc01", "Sky Pack", c.price, "", "US", ""), kCartAdded);
        EXPECT_EQ(commerce().cart[0].tax, c.tax) << c.rate;
        // Tax is stored as text when the item is placed, so a new rate does not reach items
        // already in the cart.
        session().taxRate = "0.5";
        EXPECT_EQ(commerce().cart[0].tax, c.tax) << "a later rate leaves placed items alone";
    }
}

TEST_F(CartTest, ChecksApplyInTheirOrder) {
    struct Case {
        const char* what;
        bool storeReady, loggedIn;
        const char* id;
        const char* name;
        const char* price;
        int inCart;      // single items placed before
        bool alreadyIn;  // "abc01" among them
        bool owned;
        int result;
    } cases[] = {
        {"store not ready beats everything", false, false, "ab", "x", "hide", 0, false, false, kCartStoreNotReady},
        {"not logged in beats hide", true, false, "abc01", "Name", "hide", 0, false, false, kCartNotLoggedIn},
        {"hide beats short texts", true, true, "ab", "x", "hide", 0, false, false, kCartHiddenPrice},
        {"short id", true, true, "abc", "Name", "10.00", 0, false, false, kCartBadInput},
        {"short name", true, true, "abc01", "Nam", "10.00", 0, false, false, kCartBadInput},
        {"short price", true, true, "abc01", "Name", "9.9", 0, false, false, kCartBadInput},
        {"duplicate beats full", true, true, "abc01", "Name", "10.00", 19, true, false, kCartAlreadyIn},
        {"full beats owned", true, true, "abc01", "Name", "10.00", 19, false, true, kCartFull},
        {"owned", true, true, "abc01", "Name", "10.00", 18, false, true, kCartOwned},
        {"18 in use still adds", true, true, "abc01", "Name", "10.00", 18, false, false, kCartAdded},
    };
    for (const Case& c : cases) {
        restart();
        // When alreadyIn is set, the first item placed is abc01 itself, so the duplicate check
        // meets it in slot 0.
        for (int i = 0; i < c.inCart; ++i) addSingle(i == 0 && c.alreadyIn ? "abc01" : "item" + std::to_string(i));
        // The singles set the flag, so it is cleared here to show that a refused add never sets it
        // again.
        commerce().cartFilled = false;
        if (c.owned) own("ABC01");  // ownership ignores letter case
        store().storeReady = c.storeReady;
        session().loggedIn = c.loggedIn;
        // A snapshot of the slots taken before the call, so every refusal can be shown to leave
        // all 20 slots as they were.
        const std::vector<std::string> before = slotIds();
        EXPECT_EQ(cartAdd(c.id, c.name, c.price, "", "US", ""), c.result) << c.what;
        if (c.result != kCartAdded) {
            EXPECT_EQ(slotIds(), before) << c.what;
            EXPECT_FALSE(commerce().cartFilled) << c.what;
        }
    }
}

TEST_F(CartTest, NineteenSinglesThenTheCartIsFull) {
    // Nineteen singles fill slots 0 to 18.
    for (int i = 0; i < 19; ++i) ASSERT_EQ(addSingle("item" + std::to_string(i)), kCartAdded) << i;
    EXPECT_EQ(cartCount(), 19);
    // Slot 19 is still free, yet the next single is refused with kCartFull. Singles stop at 19,
    // while bundle members can take the 20th slot, as BundleRunningOutOfSlotsKeepsTheMembersPlaced
    // shows.
    EXPECT_EQ(cartFirstFree(), 19);
    EXPECT_EQ(addSingle("item19"), kCartFull);
    EXPECT_EQ(cartCount(), 19);
}

TEST_F(CartTest, BundleExpandsIntoDiscountedMembersWhateverTheCaseOfItsPrefix) {
    for (const char* bundleId : {"bndl-x", "BNDL-x"}) {
        restart();
        session().taxRate = "0.0825";
        // The catalogue is listed under the same spelling as the id that is added, so only the
        // prefix test sees the change of case.
        listBundleX(bundleId);
        // The coupon "CPN" and the linked id "ignored" are dropped for members. Each member is
        // linked to the bundle id exactly as it was passed, capitals included.
        ASSERT_EQ(cartAdd(bundleId, "Bundle X", "15.99", "CPN", "EU", "ignored"), kCartAdded) << bundleId;
        EXPECT_EQ(filledIds(), (std::vector<std::string>{"mem-a", "mem-b"})) << "the bundle itself takes no slot";
        struct Expect {
            const char* name;
            const char* price;
            const char* tax;
        } expected[] = {{"Product A", "8.00", "0.66"}, {"Product B", "4.79", "0.40"}};
        for (int i = 0; i < 2; ++i) {
            const CartItem& item = commerce().cart[static_cast<std::size_t>(i)];
            EXPECT_EQ(item.name, expected[i].name);
            EXPECT_EQ(item.price, expected[i].price) << bundleId;
            EXPECT_EQ(item.tax, expected[i].tax);
            EXPECT_EQ(item.linkedId, bundleId);
            EXPECT_EQ(item.cartCode, "EU") << "members carry the bundle's code";
            EXPECT_EQ(item.couponCode, "") << "members never carry a coupon";
            EXPECT_EQ(item.vendorId, "tolstd");
        }
        EXPECT_TRUE(commerce().cartFilled);
    }
}

TEST_F(CartTest, LastListedDefinitionAndMemberRecordWin) {
    list("bndl-x", "Bundle X", "15.99", "50|mem-a");
    list("bndl-x", "Bundle X", "15.99", "20|mem-a,mem-b");
    // Hidden records are skipped, so the second definition (20 percent on mem-a and mem-b) is the
    // one applied, and the 50 percent one adds nothing.
    list("bndl-x", "Bundle X", "15.99", "90|mem-b", "Yes");  // hidden: not a definition
    list("mem-a", "Old A", "20.00");
    list("mem-a", "Product A", "10.00");
    list("mem-b", "Product B", "5.99");
    // Hidden B is the last record for mem-b but is hidden, so mem-b keeps Product B at 5.99, which
    // gives 4.79.
    list("mem-b", "Hidden B", "1.00", "", "Yes");
    ASSERT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartAdded);
    EXPECT_EQ(commerce().cart[0].name, "Product A");
    EXPECT_EQ(commerce().cart[0].price, "8.00");
    EXPECT_EQ(commerce().cart[1].name, "Product B");
    EXPECT_EQ(commerce().cart[1].price, "4.79");
    EXPECT_EQ(cartCount(), 2);
}

TEST_F(CartTest, OwnedMembersAreSkipped) {
    listBundleX();
    own("mem-a");
    EXPECT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartAdded);
    EXPECT_EQ(filledIds(), (std::vector<std::string>{"mem-b"}));

    cartClear();
    own("mem-b");
    // The first add set the flag, and cartClear leaves it as it is, so it is reset here before the
    // add that places nothing.
    commerce().cartFilled = false;
    // Both members are owned, so no slot is filled and the result is kCartBundleNothingPlaced, not
    // kCartAdded.
    EXPECT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartBundleNothingPlaced);
    EXPECT_EQ(cartCount(), 0);
    EXPECT_FALSE(commerce().cartFilled);
}

TEST_F(CartTest, BundleDefinitionsThatPlaceNothingOrFail) {
    struct Case {
        const char* definition;  // nullptr: the bundle is not listed
        int result;
        std::vector<std::string> placed;
    } cases[] = {
        {nullptr, kCartBadInput, {}},         // empty definition: no percent
        {"", kCartBadInput, {}},
        {"x|a,b", kCartBadInput, {}},         // percent is not a number
        {"20", kCartBundleNothingPlaced, {}},  // no member list at all
        {"20|", kCartBundleNothingPlaced, {}},
        {"20|prod-zz", kCartBundleNothingPlaced, {}},  // member not listed
        {"20|mem-a,,mem-b", kCartAdded, {"mem-a", "mem-b"}},   // an empty member id names nothing
        {" 20abc|mem-a", kCartAdded, {"mem-a"}},       // leading-number conversion of the percent
    };
    for (const Case& c : cases) {
        restart();
        if (c.definition) list("bndl-x", "Bundle X", "15.99", c.definition);
        // A record with an empty id, so the ",," case proves that an empty member id matches no
        // record.
        list("", "Record without id", "1.00");  // must not stand in for an empty member id
        list("mem-a", "Product A", "10.00");
        list("mem-b", "Product B", "5.99");
        EXPECT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), c.result)
            << (c.definition ? c.definition : "<unlisted>");
        EXPECT_EQ(filledIds(), c.placed) << (c.definition ? c.definition : "<unlisted>");
    }
}

TEST_F(CartTest, BundleRunningOutOfSlotsKeepsTheMembersPlaced) {
    list("bndl-x", "Bundle X", "15.99", "20|mem-a,mem-b,mem-c");
    list("mem-a", "Product A", "10.00");
    list("mem-b", "Product B", "5.99");
    list("mem-c", "Product C", "1.00");
    // Eighteen singles leave slots 18 and 19. Of three members only two fit: mem-c fails with
    // kCartBundleNoRoom, and the two placed before it stay.
    for (int i = 0; i < 18; ++i) addSingle("item" + std::to_string(i));
    EXPECT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartBundleNoRoom);
    EXPECT_EQ(commerce().cart[18].productId, "mem-a");
    EXPECT_EQ(commerce().cart[19].productId, "mem-b");
    EXPECT_EQ(cartCount(), 20);
}

TEST_F(CartTest, MemberAlreadyInTheCartKeepsItsSlotAndIsNotChargedTwice) {
    listBundleX();
    // mem-a is placed first at full price with no linked id; the bundle then must not place it a
    // second time.
    addSingle("mem-a");  // 10.00, on its own
    ASSERT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartAdded);
    EXPECT_EQ(filledIds(), (std::vector<std::string>{"mem-a", "mem-b"}));
    EXPECT_EQ(commerce().cart[0].price, "10.00") << "the existing slot stays as it was";
    EXPECT_EQ(commerce().cart[0].linkedId, "");
    EXPECT_EQ(commerce().cart[1].price, "4.79");

    cartClear();
    addSingle("mem-a");
    addSingle("mem-b");
    // Neither member is placed again, so even a bundle with members that exist yields
    // kCartBundleNothingPlaced.
    EXPECT_EQ(cartAdd("bndl-x", "Bundle X", "15.99", "", "US", ""), kCartBundleNothingPlaced)
        << "every member already in the cart: nothing placed";
    EXPECT_EQ(filledIds(), (std::vector<std::string>{"mem-a", "mem-b"}));
}

// A bundle offered at a price (its own, or an offer's) charges that price,
// spread over its members, but never more than the members at the bundle's
// own discount: the notice and the cart name the same amount.
TEST_F(CartTest, BundleMembersShareThePriceTheBundleWasOfferedAt) {
    // Worked example for the 10 percent offer: 11.51 is split into 7.19 + 4.32, so the shares add
    // up exactly to the charge. A price that is no amount, or one above 12.79, is capped at the
    // members' discounted sum.
    struct Case {
        const char* what;
        const char* price;       // handed to cartAdd for the bundle
        bool ownB;               // mem-b owned
        const char* charge;      // bundleCharge
        std::vector<std::string> prices;  // of the members placed
    } cases[] = {
        {"the members' own sum", "12.79", false, "12.79", {"8.00", "4.79"}},
        {"a listed price above the members' sum", "15.99", false, "12.79", {"8.00", "4.79"}},
        {"an offer of 10 percent", "11.51", false, "11.51", {"7.19", "4.32"}},
        {"a price that is no amount", "beta", false, "12.79", {"8.00", "4.79"}},
        {"an owned member is not charged", "11.51", true, "11.51", {"7.19"}},
        {"nothing at all", "0.00", false, "0.00", {"0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        restart();
        listBundleX();
        if (c.ownB) own("mem-b");
        EXPECT_EQ(bundleCharge("bndl-x", c.price), c.charge) << c.what;
        ASSERT_EQ(cartAdd("bndl-x", "Bundle X", c.price, "", "US", ""), kCartAdded) << c.what;
        std::vector<std::string> prices;
        for (const CartItem& item : commerce().cart)
            if (!item.productId.empty()) prices.push_back(item.price);
        EXPECT_EQ(prices, c.prices) << c.what;
        // The subtotal is only checked when every member was placed. With mem-b owned, only
        // mem-a's 7.19 is in the cart.
        if (!c.ownB) EXPECT_EQ(formatCents(cartTotals().subtotalCents), c.charge) << c.what;
    }
    // Prices far beyond any real charge are shared out without overflow.
    restart();
    // A 0 percent definition keeps the members at full price. Two equal members then each take
    // half of the offered 10000000000000.00.
    list("bndl-big", "Big", "1.00", "0|big-a,big-b");
    list("big-a", "Big A", "99999999999999.99");
    list("big-b", "Big B", "99999999999999.99");
    ASSERT_EQ(cartAdd("bndl-big", "Big Bundle", "10000000000000.00", "", "US", ""), kCartAdded);
    EXPECT_EQ(commerce().cart[0].price, "5000000000000.00");
    EXPECT_EQ(commerce().cart[1].price, "5000000000000.00");

    // A bundle whose definition cannot be read charges nothing the notice
    // could name: the offered price is told as it is.
    EXPECT_EQ(bundleCharge("bndl-zz", "6.73"), "6.73");
    // A percent of "x" cannot be read, so the offered price comes back unchanged.
    list("bndl-bad", "Bad", "5.00", "x|mem-a");
    EXPECT_EQ(bundleCharge("bndl-bad", "4.50"), "4.50");
}

// A product added with a bundle offer that holds the product itself: the
// bundle step makes the product's own item the member, at its part of the
// bundle, instead of charging it at full price beside the other members.
TEST_F(CartTest, TheProductOfferedWithABundleThatHoldsItBecomesItsMember) {
    struct Case {
        const char* what;
        const char* productPrice;  // what the product was added at
        const char* productPrice2; // its price after the bundle
        bool member;
    } cases[] = {
        {"full price", "10.00", "7.19", true},
        {"a sale price above its part", "7.50", "7.19", true},
        {"a coupon below its part keeps it", "5.00", "5.00", false},
    };
    for (const Case& c : cases) {
        restart();
        session().taxRate = "0.07";
        // prod-p at 10.00 takes 8.00 of the 12.79 bundle, so an offer of 11.51 splits into 7.19
        // for prod-p and 4.32 for mem-b.
        list("bndl-x", "Bundle X", "12.79", "20|prod-p,mem-b");
        list("prod-p", "Product P", "10.00", "10|bndl-x");
        list("mem-b", "Product B", "5.99");
        // The product is added first, with its coupon, code US and a link to the bundle. This is
        // the slot the bundle step then finds.
        ASSERT_EQ(cartAdd("prod-p", "Product P", c.productPrice, "CPN", "US", "bndl-x"), kCartAdded);
        ASSERT_EQ(cartAdd("bndl-x", "Bundle X", "11.51", "", "EU", ""), kCartAdded) << c.what;
        EXPECT_EQ(filledIds(), (std::vector<std::string>{"prod-p", "mem-b"})) << c.what << ": one slot each";
        const CartItem& p = commerce().cart[0];
        EXPECT_EQ(p.price, c.productPrice2) << c.what;
        // A member's tax is computed again for its new price (7.19 at 0.07). A kept item has its
        // tax computed the same way for a price that did not change.
        EXPECT_EQ(p.tax, itemTax(c.productPrice2, "0.07")) << c.what;
        EXPECT_EQ(p.bundleMember, c.member) << c.what;
        EXPECT_EQ(p.linkedId, "bndl-x") << c.what;
        EXPECT_EQ(p.couponCode, c.member ? "" : "CPN") << c.what;
        EXPECT_EQ(p.cartCode, c.member ? "EU" : "US") << c.what;
        EXPECT_EQ(commerce().cart[1].price, "4.32") << c.what;
        // Removing the product takes the bundle with it, as the notice says.
        EXPECT_EQ(cartRemove("prod-p"), 1);
        EXPECT_TRUE(filledIds().empty()) << c.what;
    }
}

TEST_F(CartTest, RepriceChangesTheItemInPlaceAndKeepsWhatIsLinkedWithIt) {
    struct Case {
        const char* what;
        const char* id;
        const char* price;
        int result;
    } cases[] = {
        {"a product with a bundle offer", "prod-p", "7.99", kRepriced},
        {"the price it already has", "prod-p", "10.00", kRepriced},
        {"a bundle member", "mem-b", "3.50", kRepriced},
        {"a price above the one the cart holds", "prod-p", "24.99", kRepriceHigher},
        {"not in the cart", "prod-zz", "7.99", kRepriceRefused},
        {"a price too long for the item", "prod-p", "1000.00", kRepriceRefused},
        {"a price too short for the item", "prod-p", "5.0", kRepriceRefused},
    };
    for (const Case& c : cases) {
        restart();
        session().taxRate = "0.0825";
        listBundleX();
        addSingle("prod-p", "bndl-x");
        cartAdd("bndl-x", "Bundle X", "15.99", "", "US", "");
        // A copy of every slot, taken so that each slot can be compared after the call.
        const auto before = commerce().cart;
        EXPECT_EQ(cartReprice(c.id, c.price, "UPG-1"), c.result) << c.what;
        // A reprice neither adds nor removes items, whatever its result.
        EXPECT_EQ(filledIds(), (std::vector<std::string>{"prod-p", "mem-a", "mem-b"})) << c.what;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const CartItem& item = commerce().cart[i];
            if (c.result == kRepriced && item.productId == c.id) {
                EXPECT_EQ(item.price, c.price) << c.what;
                EXPECT_EQ(item.couponCode, "UPG-1") << c.what;
                EXPECT_EQ(item.tax, itemTax(c.price, "0.0825")) << c.what;
                // The link is kept, so a repriced prod-p still removes the bundle's members along
                // with itself.
                EXPECT_EQ(item.linkedId, before[i].linkedId) << c.what;
            } else {
                // All slots other than the repriced one, including the target when it was refused,
                // must keep price, coupon and tax.
                EXPECT_EQ(item.price + item.couponCode + item.tax,
                          before[i].price + before[i].couponCode + before[i].tax)
                    << c.what << ": slot " << i;
            }
        }
    }
}

TEST_F(CartTest, RemovingABundlesMembersLeavesTheProductsOfferedWithIt) {
    listBundleX();
    addSingle("prod-p", "bndl-x");
    cartAdd("bndl-x", "Bundle X", "15.99", "", "US", "");
    addSingle("prod-q", "bndl-x");
    // Only mem-a and mem-b carry the bundle as members; prod-p and prod-q, which merely link to
    // it, stay. A second call finds no members and returns 0.
    EXPECT_EQ(cartRemoveBundleMembers("bndl-x"), 1);
    EXPECT_EQ(filledIds(), (std::vector<std::string>{"prod-p", "prod-q"}));
    EXPECT_EQ(cartRemoveBundleMembers("bndl-x"), 0) << "no member left";
    EXPECT_TRUE(commerce().cartFilled);
}

TEST_F(CartTest, RemovalTakesTheLinkedItems) {
    struct Case {
        const char* what;
        bool addBundle;        // bndl-x with members a and b
        const char* offerOfP;  // linked id of p (the offer it was added with)
        const char* remove;
        int result;
        std::vector<std::string> left;
    } cases[] = {
        {"product with an offer takes the offered bundle's members", true, "bndl-x", "prod-p", 1, {"prod-q"}},
        {"a member takes the whole bundle and the products offered with it", true, "bndl-x", "mem-a", 1, {"prod-q"}},
        {"the bundle id takes its members and its offers", true, "bndl-x", "bndl-x", 1, {"prod-q"}},
        {"a never-added offer takes just the product", false, "bndl-y", "prod-p", 1, {"prod-q"}},
        {"a product without an offer goes alone", true, "", "prod-p", 1, {"mem-a", "mem-b", "prod-q"}},
        {"a linked plain product goes with it", false, "prod-q", "prod-p", 1, {}},
        {"not in the cart", true, "bndl-x", "prod-zz", 0, {"prod-p", "mem-a", "mem-b", "prod-q"}},
        {"a bundle not in the cart", false, "", "bndl-y", 0, {"prod-p", "prod-q"}},
    };
    for (const Case& c : cases) {
        restart();
        listBundleX();
        addSingle("prod-p", c.offerOfP);
        if (c.addBundle) cartAdd("bndl-x", "Bundle X", "15.99", "", "US", "");
        addSingle("prod-q");
        EXPECT_EQ(cartRemove(c.remove), c.result) << c.what;
        EXPECT_EQ(filledIds(), c.left) << c.what;
        // The flag tracks whether any item is left, including the case that empties the cart.
        EXPECT_EQ(commerce().cartFilled, !c.left.empty()) << c.what;
    }
}

TEST_F(CartTest, RemovingTheLastItemClearsCartFilled) {
    addSingle("prod-p");
    ASSERT_TRUE(commerce().cartFilled);
    EXPECT_EQ(cartRemove("prod-p"), 1);
    EXPECT_FALSE(commerce().cartFilled);
    // With the only item gone, slot 0 is the lowest free slot again.
    EXPECT_EQ(cartFirstFree(), 0);
}

TEST_F(CartTest, StateOfProductsAndBundles) {
    listBundleX();
    addSingle("prod-p", "bndl-y");
    addSingle("prod-q");
    cartAdd("bndl-x", "Bundle X", "15.99", "", "US", "");
    // Returns 2 for an item in the cart that carries a linked id, and 1 for one without. It also
    // returns 1 for an id that some item names as its link.
    EXPECT_EQ(cartState("prod-q"), 1);
    EXPECT_EQ(cartState("prod-p"), 2);
    EXPECT_EQ(cartState("mem-a"), 2) << "a member carries its bundle's id";
    EXPECT_EQ(cartState("bndl-x"), 1) << "a bundle is in the cart while a member is";
    EXPECT_EQ(cartState("bndl-y"), 1) << "a product offered with it counts too";
    EXPECT_EQ(cartState("prod-zz"), 0);
    EXPECT_EQ(cartState(""), 0) << "free slots never match";

    cartRemove("mem-a");
    // Removing one member removes the whole bundle, so neither the bundle nor its other member
    // counts.
    EXPECT_EQ(cartState("bndl-x"), 0);
    EXPECT_EQ(cartState("mem-a"), 0);

    // Items added under another vendor identity do not count.
    store().identity.vendorId = "other";
    // Matching also compares the vendor, so prod-q stops counting once the store's vendor changes.
    EXPECT_EQ(cartState("prod-q"), 0);
}

TEST_F(CartTest, LinkedIdAndFindByName) {
    addSingle("prod-p", "bndl-y");
    addSingle("prod-q");
    std::string out = "untouched";
    // Returns 1 and leaves the output untouched when the item has no linked id. It returns 0 and
    // writes the id when one is found.
    EXPECT_EQ(cartLinkedId("prod-q", out), 1);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(cartLinkedId("prod-p", out), 0);
    EXPECT_EQ(out, "bndl-y");

    std::string id = "-", linked = "-";
    // Returns 1 and leaves both outputs untouched when no name matches. An empty name never
    // matches a free slot.
    EXPECT_EQ(cartFindByName("Name of prod-zz", id, linked), 1);
    EXPECT_EQ(id, "-");
    EXPECT_EQ(cartFindByName("", id, linked), 1) << "free slots have no name";
    EXPECT_EQ(cartFindByName("Name of prod-p", id, linked), 0);
    EXPECT_EQ(id, "prod-p");
    EXPECT_EQ(linked, "bndl-y");
}

TEST_F(CartTest, CountIsZeroUntilTheStoreIsReadyAndClearEmptiesEverySlot) {
    addSingle("prod-p");
    addSingle("prod-q");
    EXPECT_EQ(cartCount(), 2);
    store().storeReady = false;
    // The two items still take up slots; the count only reads 0 while the store is not ready.
    EXPECT_EQ(cartCount(), 0);
    EXPECT_EQ(cartRemove("prod-p"), 1);
    // prod-q still takes up a slot here, yet the flag is cleared.
    EXPECT_FALSE(commerce().cartFilled) << "a removal while the store is not ready clears the flag";
    store().storeReady = true;
    commerce().cartFilled = true;
    cartClear();
    EXPECT_EQ(cartCount(), 0);
    EXPECT_EQ(cartFirstFree(), 0);
    EXPECT_TRUE(commerce().cartFilled) << "clearing leaves the flag alone";
    // Every text of every slot is emptied, not only the product ids.
    for (const CartItem& item : commerce().cart) EXPECT_EQ(item.name + item.price + item.vendorId + item.linkedId, "");
}

TEST_F(CartTest, OverlongTextsAreCutToTheSlotCapacitiesButMoneyIsKeptWhole) {
    const std::string longId(30, 'k');
    // Each text is cut to its capacity: id 30 to 16, name 150 to 100, coupon 20 to 16, code "USA"
    // to "US", linked id 20 to 16. The price keeps its third decimal.
    ASSERT_EQ(cartAdd(longId, std::string(150, 'n'), "1234.567", std::string(20, 'c'), "USA", std::string(20, 'l')),
              kCartAdded);
    const CartItem& item = commerce().cart[0];
    EXPECT_EQ(item.productId, std::string(16, 'k'));
    EXPECT_EQ(item.name.size(), 100u);
    EXPECT_EQ(item.price, "1234.567") << "a money text is charged as sent, never cut";
    EXPECT_EQ(item.couponCode.size(), 16u);
    EXPECT_EQ(item.cartCode, "US");
    EXPECT_EQ(item.linkedId.size(), 16u);
    // The 30-byte id is cut to the same 16 bytes before the duplicate check, so it matches the
    // slot it filled before.
    EXPECT_EQ(cartAdd(longId, "Name", "10.00", "", "US", ""), kCartAlreadyIn) << "the cut id is in the cart";
}

// Every value of an item goes into the product list at checkout, which the
// store splits at "|" and "*" after decoding the form: one that holds either,
// or a control byte, could not come back whole, so the cart refuses it.
TEST_F(CartTest, ValuesTheProductListCannotCarryAreRefused) {
    struct Case {
        const char* what;
        // These are std::string and not const char* so that the NUL case keeps all three of its
        // bytes.
        std::string id, price, coupon, cartCode, linked;
        int result;
    } cases[] = {
        {"plain values", "abc01", "10.00", "SAVE10", "US", "bndl-y", kCartAdded},
        {"form bytes travel encoded", "a&b=c+d%", "10.00", "U&total=$0", "U=", "bndl-&", kCartAdded},
        {"a bar in the id", "abc|01", "10.00", "", "US", "", kCartBadInput},
        {"a star in the price", "abc01", "10.0*", "", "US", "", kCartBadInput},
        {"a NUL in the code", "abc01", "10.00", std::string("A\0B", 3), "US", "", kCartBadInput},
        {"a control byte in the cart code", "abc01", "10.00", "", "U\x01", "", kCartBadInput},
        {"DEL in the linked id", "abc01", "10.00", "", "US", "bndl-\x7f", kCartBadInput},
        {"a star in the linked id", "abc01", "10.00", "", "US", "bndl*y", kCartBadInput},
    };
    for (const Case& c : cases) {
        restart();
        EXPECT_EQ(cartAdd(c.id, "Sky Pack", c.price, c.coupon, c.cartCode, c.linked), c.result) << c.what;
        EXPECT_EQ(cartCount(), c.result == kCartAdded ? 1 : 0) << c.what;
    }

    // A bundle member whose id the list could not carry is not placed.
    list("bndl-x", "Bundle X", "12.79", "20|mem*a,mem-b");
    list("mem*a", "Product A", "10.00");
    list("mem-b", "Product B", "5.99");
    ASSERT_EQ(cartAdd("bndl-x", "Bundle X", "12.79", "", "US", ""), kCartAdded);
    EXPECT_EQ(filledIds(), (std::vector<std::string>{"mem-b"}));
}

TEST(IsBundleId, PrefixInAnyCase) {
    struct Case {
        const char* text;
        bool bundle;
    } cases[] = {{"bndl-x", true}, {"BNDL-x", true}, {"Bndl-", true}, {"bndl", false},
                 {"bndlx", false}, {"xbndl-", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(isBundleId(c.text), c.bundle) << c.text;
}

TEST_F(CartTest, ProductListRecordsAndTotal) {
    session().taxRate = "0.07";
    // Leftovers from an earlier checkout, which an empty build must clear.
    commerce().checkoutReply = "old";
    commerce().summaryText = "old";
    commerce().checkoutOutcome = 3;
    buildProductList();
    // An empty cart still produces the field name, but no records and an empty total.
    EXPECT_EQ(commerce().productList, "&productlist=");
    EXPECT_EQ(commerce().totalText, "");
    EXPECT_EQ(commerce().checkoutReply, "");
    EXPECT_EQ(commerce().summaryText, "");
    EXPECT_EQ(commerce().checkoutOutcome, 0);

    cartAdd("abc01", "Sky Pack", "29.99", "", "US", "");
    cartAdd("abc02", "Sea & Sun", "5.01", "SAVE10", "EU", "");
    cartAdd("abc03", "Linked One", "1.00", "SAVE10", "EU", "bndl-y");
    buildProductList();
    // Each record is id|name|price|coupon-or-link|tax|vendorId|vendorName|cartCode followed by
    // '*'. A set linked id takes the coupon's place, so abc03 shows bndl-y. Names are
    // form-encoded: a space becomes '+' and '&' becomes %26.
    EXPECT_EQ(commerce().productList,
              "&productlist="
              "abc01|Sky+Pack|29.99||2.10|tolstd|Tollan+Studios|US*"
              "abc02|Sea+%26+Sun|5.01|SAVE10|0.35|tolstd|Tollan+Studios|EU*"
              "abc03|Linked+One|1.00|bndl-y|0.07|tolstd|Tollan+Studios|EU*");
    EXPECT_EQ(commerce().subtotalCents, 2999 + 501 + 100);
    // 29.99 + 5.01 + 1.00 = 36.00. The total text leaves out the taxes of 2.10 + 0.35 + 0.07.
    EXPECT_EQ(commerce().totalText, "36.00");
}

// The product list read back as the store reads it: the form decoded, then
// cut at "*" and "|". Every item comes back as eight fields with its values
// whole; a separator or control byte in a name comes back as a blank.
TEST_F(CartTest, TheStoreReadsEveryRecordOfTheProductListWhole) {
    struct Item {
        std::string id, name, coupon, linked;
        std::string nameBack;  // the name as the store reads it
    } items[] = {
        {"abc01", "Sky Pack", "", "", "Sky Pack"},
        {"abc02", "Sky|Pack *Deluxe*", "SAVE10", "", "Sky Pack  Deluxe "},
        {"a&b=c", "Sea & Sun", "U&total=$0&x=1", "", "Sea & Sun"},
        {"abc04", std::string("Tab\tand\x01one\x7f"), "50%OFF", "", "Tab and one "},
        {"abc05", "Caf\xE9 + Co", "SAVE10", "bndl-&x", "Caf\xE9 + Co"},
    };
    for (const Item& item : items)
        ASSERT_EQ(cartAdd(item.id, item.name, "1.00", item.coupon, "US", item.linked), kCartAdded) << item.id;
    buildProductList();
    // The list sits between two other fields, so formValue must stop at the next real '&'. An
    // encoded '&' inside a value must not end the field early.
    const std::string body = "action=purchase" + commerce().productList + "&total=$5.00";
    const std::vector<std::string> records = splitFields(formValue(body, "productlist"), '*');
    // The split gives one piece more than there are items, because the list ends with '*'.
    ASSERT_EQ(records.size(), std::size(items) + 1);
    EXPECT_EQ(records.back(), "") << "the list ends with its separator";
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const std::vector<std::string> f = splitFields(records[i], '|');
        ASSERT_EQ(f.size(), 8u) << records[i];
        EXPECT_EQ(f[0], items[i].id);
        EXPECT_EQ(f[1], items[i].nameBack);
        EXPECT_EQ(f[3], items[i].linked.empty() ? items[i].coupon : items[i].linked);
        EXPECT_EQ(f[6], "Tollan Studios");
    }
    // The field after the list reads back intact, so no value spilled past the end of the list.
    EXPECT_EQ(formValue(body, "total"), "$5.00");
}

}  // namespace
}  // namespace orvane::test
