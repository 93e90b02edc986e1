// The coupon reply: any bytes as the store's answer to the coupon request,
// reached the three ways a customer reaches it: Apply Coupon with the
// automatic lookup or a typed code, for a product in the cart or not, and the
// silent lookup of Add to Cart. Whatever the reply, the cart keeps its items
// (only the product's own item may be repriced, with its tax), a price taken
// from the store is one the cart can charge, a code is one the checkout's
// product list can carry, a product whose coupon was taken can then be added
// to the cart, and the product list reads back whole with its one total.
#include <array>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "catalog/detail_panel.h"
#include "commerce/cart.h"
#include "commerce/cart_commands.h"
#include "commerce/commerce_state.h"
#include "commerce/coupons.h"
#include "commerce_fixture.h"
#include "coupon_dialog_ids.h"
#include "form_value.h"
#include "fuzz_support.h"
#include "platform/message_box_styles.h"

namespace {

const char kCouponPath[] = "/orvanecoupon1.asp";
const char kProduct[] = "harbor";

// A code the entry and the cart item can hold, with no byte that could
// change the checkout's product list.
bool usableCode(const std::string& code) {
    for (unsigned char c : code)
        if (c < 0x20 || c == 0x7F || c == '|' || c == '*') return false;
    return code.size() <= 16;
}

// The product list as the store reads it (the form decoded, the list cut at
// "*" and "|"): one record of eight fields per item, in slot order, each with
// the item's id, price and code (or linked id) whole.
void checkProductListReadsBack() {
    orvane::buildProductList();
    const std::string body = "action=purchase" + orvane::commerce().productList + "&total=$" + orvane::commerce().totalText;
    int totals = 0;
    for (const auto& pair : orvane::test::formPairs(body)) totals += pair.first == "total";
    FUZZ_CHECK(totals == 1);
    const std::vector<std::string> records = orvane::splitFields(orvane::test::formValue(body, "productlist"), '*');
    std::size_t next = 0;
    for (const orvane::CartItem& item : orvane::commerce().cart) {
        if (item.productId.empty()) continue;
        FUZZ_CHECK(next < records.size());
        const std::vector<std::string> f = orvane::splitFields(records[next++], '|');
        FUZZ_CHECK(f.size() == 8);
        FUZZ_CHECK(f[0] == item.productId && f[2] == item.price);
        FUZZ_CHECK(f[3] == (item.linkedId.size() > 4 ? item.linkedId : item.couponCode));
    }
    FUZZ_CHECK(next + 1 == records.size() && records.back().empty());
}

bool sameItem(const orvane::CartItem& a, const orvane::CartItem& b) {
    return a.productId == b.productId && a.name == b.name && a.price == b.price && a.couponCode == b.couponCode &&
           a.tax == b.tax && a.linkedId == b.linkedId;
}

// The item of the product, or null.
const orvane::CartItem* itemOf(const std::string& productId) {
    for (const orvane::CartItem& item : orvane::commerce().cart)
        if (item.productId == productId) return &item;
    return nullptr;
}

// Every slot as it was, but the product's own item, which may carry the
// selected price and code with the tax of that price.
void checkCartKept(const std::array<orvane::CartItem, orvane::kCartSlots>& before) {
    const orvane::SelectedProduct& p = orvane::catalog().selected;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const orvane::CartItem& now = orvane::commerce().cart[i];
        if (sameItem(now, before[i])) continue;
        FUZZ_CHECK(before[i].productId == kProduct && now.productId == kProduct);
        FUZZ_CHECK(now.price == p.price && now.couponCode == p.couponCode);
        FUZZ_CHECK(now.tax == orvane::itemTax(now.price, orvane::session().taxRate));
        FUZZ_CHECK(now.linkedId == before[i].linkedId);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const int way = in.byte() % 3;  // 0 Apply Coupon, lookup; 1 Apply Coupon, typed; 2 Add to Cart
    const bool inCart = in.flag() && way != 2;
    static const char* const kTyped[] = {"SAVE10", "HARBOR5", "ABCDEFGHIJKLMNOP"};
    const char* typed = kTyped[in.byte() % 3];
    const std::string reply = in.rest();

    orvane::fuzz::Ports ports;
    ports.customerReady("erin@orvane.test", "emptypass");
    const int harbor = ports.listProduct(kProduct, "Harbor Lights", "10.00", "7.50", "10|bndl-harbordlc");
    ports.listProduct("bndl-harbordlc", "Harbor Lights Expansion Bundle", "7.48", "", "25|harbordlc1,harbordlc2");
    ports.listProduct("harbordlc1", "Harbor Lights: Lighthouse Keeper", "4.99");
    ports.listProduct("harbordlc2", "Harbor Lights: Storm Season", "4.99");
    FUZZ_CHECK(orvane::cartAdd("abc01", "Sky Pack", "29.99", "", "US", "") == orvane::kCartAdded);
    if (inCart) {
        FUZZ_CHECK(orvane::cartAdd(kProduct, "Harbor Lights", "7.50", "", "US", "bndl-harbordlc") == orvane::kCartAdded);
        FUZZ_CHECK(orvane::cartAdd("bndl-harbordlc", "Harbor Lights Expansion Bundle", "6.73", "", "US", "") ==
                   orvane::kCartAdded);
    }
    orvane::describeProduct(harbor, inCart);
    ports.transport.reply(kCouponPath, reply);
    ports.ui.dialogScripts[IDD_COUPON] = [typed](orvane::Window d, orvane::DialogLogic& logic) {
        orvane::platform().ui->setText(d, IDC_COUPON_CODE, typed);
        logic.onCommand(d, IDC_COUPON_CODE, orvane::kEnChange);
        logic.onCommand(d, IDC_COUPON_SUBMIT, orvane::kBnClicked);
        return 1;
    };

    orvane::test::RecordingCommerceHost host;
    const orvane::SelectedProduct& p = orvane::catalog().selected;
    const orvane::ProductEntry& entry = orvane::catalog().products[static_cast<std::size_t>(harbor)];
    const auto before = orvane::commerce().cart;
    const int countBefore = orvane::cartCount();
    bool add = way == 2;
    if (way != 2) {
        ports.ui.boxAnswers = {way == 0 ? orvane::kIdYes : orvane::kIdNo};
        orvane::applyCoupon(host);
        FUZZ_CHECK(ports.transport.count(kCouponPath) == 1);
        checkCartKept(before);
        FUZZ_CHECK(orvane::cartCount() == countBefore);
        // The entry keeps its catalogue price or takes the coupon's whole.
        FUZZ_CHECK((entry.price() == "10.00" && entry.couponCode().empty()) ||
                   (entry.price() == p.price && entry.couponCode() == p.couponCode && !entry.couponCode().empty()));
        for (const std::string& caption : host.buyCaptions) FUZZ_CHECK(caption.find("($" + p.price + ")") != std::string::npos);
        add = !inCart;
    }
    if (p.price != "10.00") FUZZ_CHECK(orvane::isChargeablePrice(p.price));
    FUZZ_CHECK(usableCode(p.couponCode));
    FUZZ_CHECK(usableCode(entry.couponCode()));

    if (add) {
        // Add to Cart, after a coupon or with its own silent lookup: the
        // product goes in at the lower of its sale price and the price taken,
        // and nothing else changes in the cart.
        const auto beforeAdd = orvane::commerce().cart;
        orvane::addToCartClicked(host);
        FUZZ_CHECK(orvane::cartCount() == countBefore + 1);
        const orvane::CartItem* item = itemOf(kProduct);
        FUZZ_CHECK(item != nullptr);
        FUZZ_CHECK(item->price == (orvane::parseAmount("7.50") < orvane::parseAmount(p.price) ? "7.50" : p.price));
        FUZZ_CHECK(item->couponCode == entry.couponCode());
        for (std::size_t i = 0; i < beforeAdd.size(); ++i)
            if (!beforeAdd[i].productId.empty()) FUZZ_CHECK(sameItem(orvane::commerce().cart[i], beforeAdd[i]));
        if (p.price != "10.00") FUZZ_CHECK(orvane::isChargeablePrice(p.price));
        FUZZ_CHECK(usableCode(p.couponCode));
    }
    checkProductListReadsBack();
    FUZZ_CHECK(ports.transport.count(kCouponPath) <= 2);
    for (const orvane::test::FakeUi::Box& box : ports.ui.boxes) FUZZ_CHECK(box.owner == orvane::test::FakeUi::kMain);
    return 0;
}
