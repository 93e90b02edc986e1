// A logged-in customer in a started store, with helpers to list products,
// show one in the detail panel and script the commerce dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_state.h"
#include "catalog/detail_panel.h"
#include "commerce/cart.h"
#include "commerce/commerce_host.h"
#include "fakes.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"

namespace orvane::test {

// Records what the commerce flows ask of their host.
class RecordingCommerceHost : public CommerceHost {
public:
    std::vector<std::string> buyCaptions, checkoutCaptions;
    bool bundleTicked = false;
    int loginAsked = 0, accountViewed = 0, startups = 0;
    Window accountOwner = 0;
    std::function<void()> onLogin;  // plays the login dialog

    void showBuyCaption(const std::string& caption) override { buyCaptions.push_back(caption); }
    void showCheckoutCaption(const std::string& caption) override { checkoutCaptions.push_back(caption); }
    bool bundlePricingChecked() override { return bundleTicked; }
    void askForLogin() override {
        ++loginAsked;
        if (onLogin) onLogin();
    }
    void viewAccount(Window owner) override {
        ++accountViewed;
        accountOwner = owner;
        windows().dialogParent = owner;  // as the account dialog's opening does
    }
    void runStoreStartup() override { ++startups; }
};

class CommerceTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        session().email = "erin@orvane.test";
        session().password = "emptypass";
        session().loggedIn = true;
        session().welcomeShown = true;
        session().taxRate = "0.07";
    }
    // The seed's harbor: 10.00, on sale at 7.50, offering 10 % on its bundle
    // of two members at 4.99.
    static int listHarbor() {
        const int harbor = listProduct("harbor", "Harbor Lights", "10.00", "7.50", "10|bndl-harbordlc");
        listProduct("bndl-harbordlc", "Harbor Lights Expansion Bundle", "7.48", "", "25|harbordlc1,harbordlc2");
        listProduct("harbordlc1", "Harbor Lights: Lighthouse Keeper", "4.99");
        listProduct("harbordlc2", "Harbor Lights: Storm Season", "4.99");
        return harbor;
    }
    // Shows products[index] in the detail panel's model (the selected product).
    static void show(int index) {
        describeProduct(index, cartState(catalog().products[static_cast<std::size_t>(index)].productId()) != kNotInCart);
    }
    static std::vector<std::string> cartIds() {
        std::vector<std::string> ids;
        for (const CartItem& item : commerce().cart)
            if (!item.productId.empty()) ids.push_back(item.productId);
        return ids;
    }
    const FakeUi::Box& lastBox() {
        static const FakeUi::Box none{0, "<no box>", "", 0, false, {}, 0};
        return ui.boxes.empty() ? none : ui.boxes.back();
    }
};

}  // namespace orvane::test
