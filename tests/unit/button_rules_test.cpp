/*
 * Checks that mainButtons turns one ProgramFacts record into the state of each main-window
 * control. The cases cover sign-in, whether a product is listed, ownership, the number of items in
 * the cart and start-up.
 */
#include <gtest/gtest.h>

#include "app/button_rules.h"

namespace orvane::test {
namespace {

TEST(ButtonRules, EveryControlFollowsTheProgramState) {
    struct Case {
        const char* what;
        // The facts follow the column note: signed in, listed, owned, cart count. A fifth value,
        // given only in the start-up cases, is true there.
        ProgramFacts facts;
        // A kept cart turns checkout on even when logged out, but an empty store keeps it off even
        // with three items. An owned product turns off add and coupon. While starting up every
        // control is off, except bundle pricing when signed in.
        MainButtons want;
    } cases[] = {
        //                                        signedIn listed owned cart   login logout edit  add   coupon checkout bundle details
        {"logged out, product for sale", {false, true, false, 0}, {true, false, false, false, false, false, false, true}},
        {"logged out, cart kept", {false, true, false, 2}, {true, false, false, false, false, true, false, true}},
        {"logged in, product for sale", {true, true, false, 0}, {false, true, true, true, true, false, true, true}},
        {"logged in, owned product", {true, true, true, 1}, {false, true, true, false, false, true, true, true}},
        {"logged in, empty store", {true, false, false, 0}, {false, true, true, false, false, false, true, false}},
        {"empty store keeps checkout off", {true, false, false, 3}, {false, true, true, false, false, false, true, false}},
        {"starting up, logged in", {true, false, false, 0, true}, {false, false, false, false, false, false, true, false}},
        {"starting up, logged out", {false, false, false, 0, true}, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const MainButtons b = mainButtons(c.facts);
        // Each control is compared on its own, so a failure names both the case and the control
        // that differs.
        EXPECT_EQ(b.login, c.want.login) << c.what;
        EXPECT_EQ(b.logout, c.want.logout) << c.what;
        EXPECT_EQ(b.editAccount, c.want.editAccount) << c.what;
        EXPECT_EQ(b.addToCart, c.want.addToCart) << c.what;
        EXPECT_EQ(b.applyCoupon, c.want.applyCoupon) << c.what;
        EXPECT_EQ(b.checkout, c.want.checkout) << c.what;
        EXPECT_EQ(b.bundlePricing, c.want.bundlePricing) << c.what;
        EXPECT_EQ(b.productDetails, c.want.productDetails) << c.what;
    }
}

}  // namespace
}  // namespace orvane::test
