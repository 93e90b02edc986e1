#include "commerce/cart_dialog.h"

#include "base/money.h"
#include "cart_dialog_ids.h"
#include "catalog/product_record.h"
#include "commerce/cart.h"
#include "commerce/commerce_host.h"
#include "commerce/commerce_state.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {
constexpr int kCancelCommand = 2;            // IDCANCEL: Esc or the close box
constexpr unsigned kGridFullRow = 0x1 | 0x20;  // LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT
constexpr int kProceed = 1;
}  // namespace

void CartDialog::fillCartList(Window dialog) {
    Ui& ui = *platform().ui;
    ui.listClear(dialog, IDC_CART_LIST);
    rowSlots_.clear();
    const auto& cart = commerce().cart;
    for (int slot = 0; slot < kCartSlots; ++slot) {
        const CartItem& item = cart[static_cast<std::size_t>(slot)];
        if (item.productId.empty()) continue;
        ui.listAppend(dialog, IDC_CART_LIST, {item.name, item.price});
        rowSlots_.push_back(slot);
    }
    if (rowSlots_.empty()) commerce().cartFilled = false;
}

// The total and the tax of what is in the cart now; the tax note is shown
// while there is tax to add.
void CartDialog::showTotals(Window dialog) {
    Ui& ui = *platform().ui;
    const CartTotals totals = cartTotals();
    commerce().subtotalCents = totals.subtotalCents;
    commerce().taxText = formatCents(totals.taxCents);
    ui.setText(dialog, IDC_CART_TOTAL, "Cart Total: $" + formatCents(totals.subtotalCents));
    ui.show(dialog, IDC_CART_TAX_NOTE, totals.taxCents > 0);
}

void CartDialog::onInit(Window dialog) {
    Ui& ui = *platform().ui;
    const Window parent = ui.parentOf(dialog);
    windows().dialogParent = parent ? parent : ui.desktop();
    ui.centerOver(dialog, windows().dialogParent);
    ui.show(dialog, IDC_CART_GIFT, false);
    ui.listSetExtendedStyle(dialog, IDC_CART_LIST, kGridFullRow);
    ui.listAddColumn(dialog, IDC_CART_LIST, "Product", 455);
    ui.listAddColumn(dialog, IDC_CART_LIST, "Price", 70);
    fillCartList(dialog);
    showTotals(dialog);
    ui.listSelect(dialog, IDC_CART_LIST, 0);
    // The keyboard starts on the list, on its first row.
    ui.focus(dialog, IDC_CART_LIST);
}

void CartDialog::removeSelected(Window dialog) {
    Ui& ui = *platform().ui;
    const int row = ui.listSelected(dialog, IDC_CART_LIST);
    // No row chosen: nothing is removed.
    if (row < 0 || row >= static_cast<int>(rowSlots_.size())) return;
    const CartItem item = commerce().cart[static_cast<std::size_t>(rowSlots_[static_cast<std::size_t>(row)])];
    if (!item.productId.empty()) {
        // A bundle member takes its whole bundle with it.
        if (!item.linkedId.empty() && isBundleId(item.linkedId))
            cartRemove(item.linkedId);
        else
            cartRemove(item.productId);
    }
    fillCartList(dialog);
    if (!rowSlots_.empty()) {
        ui.listSelect(dialog, IDC_CART_LIST, 0);
    } else {
        ui.show(dialog, IDC_CART_PROCEED, false);
        commerce().cartFilled = false;
    }
    showTotals(dialog);
}

bool CartDialog::onCommand(Window dialog, int id, int /*code*/) {
    Ui& ui = *platform().ui;
    switch (id) {
    case IDC_CART_PROCEED:
        // An empty cart does not go on to checkout.
        ui.endDialog(dialog, commerce().cartFilled && cartCount() > 0 ? kProceed : 0);
        return true;
    case IDC_CART_CLOSE:
    case kCancelCommand:
        ui.endDialog(dialog, 0);
        return true;
    case IDC_CART_REMOVE:
        removeSelected(dialog);
        return true;
    case IDC_CART_VIEW_ACCOUNT: {
        // The account dialog is owned by this one, which Windows disables
        // while it is open: Remove, Proceed and View Account wait for it. What
        // follows this dialog (checkout) keeps this dialog's own owner.
        const Window owner = windows().dialogParent;
        host_.viewAccount(dialog);
        windows().dialogParent = owner;
        return true;
    }
    default:
        return false;
    }
}

int openCartDialog(CommerceHost& host) {
    if (!commerce().cartFilled) return 0;
    CartDialog dialog(host);
    return platform().ui->runDialog(IDD_CART, windows().dialogParent, dialog) == kProceed ? 1 : 0;
}

}  // namespace orvane
