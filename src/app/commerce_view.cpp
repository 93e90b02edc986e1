#include "account/account_dialog.h"
#include "account/login.h"
#include "account/session.h"
#include "app/main_view.h"
#include "app/store_startup.h"
#include "catalog/catalog_state.h"
#include "commerce/commerce_host.h"
#include "main_window_ids.h"
#include "platform/platform.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

// The main window's side of the cart commands, coupons, the cart dialog and
// checkout: its two cart buttons, the Bundle Pricing box, and the login,
// account and start-up that they lead to.
class MainWindowCommerceHost : public CommerceHost {
public:
    void showBuyCaption(const std::string& caption) override { ui().setText(w(), IDC_ADD_TO_CART, caption); }
    void showCheckoutCaption(const std::string& caption) override {
        ui().setText(w(), IDC_CHECKOUT, caption);
        applyButtons();
    }
    bool bundlePricingChecked() override { return ui().isChecked(w(), IDC_BUNDLE_PRICING); }
    void askForLogin() override {
        session().loginDialogOpen = 1;
        openLoginDialog(windows().dialogParent);
        session().loginDialogOpen = 0;
    }
    void viewAccount(Window owner) override {
        openAccountDialog(owner);
        greetAccount();
    }
    void runStoreStartup() override {
        // The list is filled anew: its first row is shown again even when it
        // was the row shown before.
        catalog().lastShownRow = -1;
        orvane::runStoreStartup();
    }

private:
    static Ui& ui() { return *platform().ui; }
    static Window w() { return windows().mainWindow; }
};

}  // namespace

CommerceHost& mainWindowCommerceHost() {
    static MainWindowCommerceHost view;
    return view;
}

}  // namespace orvane
