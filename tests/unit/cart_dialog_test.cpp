/*
 * Opens the cart dialog through openCartDialog against a recording host and checks its list,
 * totals, tax note, removals and how it ends. Each test's script runs while the dialog is open and
 * presses its buttons through DialogLogic::onCommand. Cart contents are set up beforehand with
 * cartAdd. The value openCartDialog returns tells how the dialog ended, and the host records any
 * request to view the account and the window that owns it.
 */
#include <string>
#include <vector>

#include "cart_dialog_ids.h"
#include "commerce/cart_dialog.h"
#include "commerce_fixture.h"

namespace orvane::test {
namespace {

class CartDialogTest : public CommerceTest {
protected:
    // Records each account view and the window passed as its owner, so tests can check ownership
    // without opening that dialog.
    RecordingCommerceHost host;
    // Set by the script; rows() reads this window's list after the dialog has returned, so it sees
    // the final rows.
    Window shown = 0;  // the dialog while its script runs

    // Runs the dialog; script plays the customer's part.
    int open(std::function<void(Window, DialogLogic&)> script = {}) {
        ui.dialogScripts[IDD_CART] = [this, script](Window d, DialogLogic& logic) {
            shown = d;
            if (script) script(d, logic);
            return 0;
        };
        return openCartDialog(host);
    }
    std::vector<std::vector<std::string>> rows() { return ui.at(shown, IDC_CART_LIST).rows; }
    // Three items priced 10.00, 5.99 and 0.50 with taxes 0.70, 0.42 and 0.04.
    void fillThree() {
        cartAdd("prod-a", "Product A", "10.00", "", "US", "");
        cartAdd("prod-b", "Product B", "5.99", "", "US", "");
        cartAdd("prod-c", "Product C", "0.50", "", "US", "");
    }
};

TEST_F(CartDialogTest, OpensWithTheItemsTheirTotalAndTheTaxNote) {
    fillThree();
    // With no owner set, opening the dialog makes the desktop the owner, as the last check shows.
    windows().dialogParent = 0;
    open([this](Window d, DialogLogic&) {
        EXPECT_EQ(ui.at(d, IDC_CART_LIST).columns,
                  (std::vector<std::pair<std::string, int>>{{"Product", 455}, {"Price", 70}}));
        EXPECT_EQ(ui.at(d, IDC_CART_LIST).extendedStyle, 0x21u);
        EXPECT_FALSE(ui.visible(d, IDC_CART_GIFT));
        EXPECT_EQ(ui.text(d, IDC_CART_TOTAL), "Cart Total: $16.49");
        EXPECT_TRUE(ui.visible(d, IDC_CART_TAX_NOTE));
        EXPECT_EQ(ui.listSelected(d, IDC_CART_LIST), 0);
        ASSERT_FALSE(ui.focusCalls.empty());
        // Focus must end on the list, so its first row, selected above, is what keys act on.
        EXPECT_EQ(ui.focusCalls.back(), (std::pair<int, int>{static_cast<int>(d), IDC_CART_LIST}))
            << "the keyboard starts on the list";
    });
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{
                          {"Product A", "10.00"}, {"Product B", "5.99"}, {"Product C", "0.50"}}));
    EXPECT_EQ(commerce().taxText, "1.16");
    EXPECT_EQ(commerce().subtotalCents, 1649);
    EXPECT_EQ(windows().dialogParent, FakeUi::kDesktop) << "no owner: the desktop";
}

TEST_F(CartDialogTest, WithoutTaxTheNoteStaysHidden) {
    // With no rate the total tax is 0.00, so the note explaining tax is not shown.
    session().taxRate = "";
    fillThree();
    open([this](Window d, DialogLogic&) { EXPECT_FALSE(ui.visible(d, IDC_CART_TAX_NOTE)); });
    EXPECT_EQ(commerce().taxText, "0.00");
}

TEST_F(CartDialogTest, AnEmptyCartShowsNothing) {
    // An empty cart returns 0 without creating a dialog.
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(CartDialogTest, EndingsGiveOneOnlyForProceedWithItems) {
    struct Case {
        int button;
        int result;
    } cases[] = {{IDC_CART_PROCEED, 1}, {IDC_CART_CLOSE, 0}, {2, 0}};
    for (const Case& c : cases) {
        restart();
        fillThree();
        EXPECT_EQ(open([c](Window d, DialogLogic& logic) { logic.onCommand(d, c.button, kBnClicked); }), c.result)
            << c.button;
        // No ending empties the cart; items remain for checkout or a later visit.
        EXPECT_EQ(cartIds().size(), 3u) << "the cart is kept";
    }
}

TEST_F(CartDialogTest, RemoveTakesTheSelectedRowOfTwoWithTheSameName) {
    cartAdd("pixel", "Pixel Studio", "14.99", "", "US", "");
    cartAdd("pixel2", "Pixel Studio", "0.01", "", "US", "");
    open([this](Window d, DialogLogic& logic) {
        // The two rows share a name, so removal must follow the selected row. Row 1 is pixel2, and
        // selection then moves to the remaining row 0.
        ui.listSelect(d, IDC_CART_LIST, 1);
        logic.onCommand(d, IDC_CART_REMOVE, kBnClicked);
        EXPECT_EQ(ui.text(d, IDC_CART_TOTAL), "Cart Total: $14.99");
        EXPECT_EQ(ui.listSelected(d, IDC_CART_LIST), 0);
    });
    EXPECT_EQ(cartIds(), std::vector<std::string>{"pixel"});
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"Pixel Studio", "14.99"}}));
    // The tax is recomputed for the one item left.
    EXPECT_EQ(commerce().taxText, "1.05");
}

TEST_F(CartDialogTest, RemoveWithNoRowSelectedRemovesNothing) {
    fillThree();
    open([this](Window d, DialogLogic& logic) {
        ui.at(d, IDC_CART_LIST).selectedRow = -1;
        logic.onCommand(d, IDC_CART_REMOVE, kBnClicked);
        EXPECT_EQ(ui.text(d, IDC_CART_TOTAL), "Cart Total: $16.49");
    });
    EXPECT_EQ(cartIds().size(), 3u);
}

TEST_F(CartDialogTest, RemovingAMemberRemovesItsWholeBundle) {
    listHarbor();
    cartAdd("prod-a", "Product A", "10.00", "", "US", "");
    // The bundle goes in as its two members after Product A, so row 2 is the second member.
    ASSERT_EQ(cartAdd("bndl-harbordlc", "Harbor Lights Expansion Bundle", "6.73", "", "US", ""), kCartAdded);
    open([this](Window d, DialogLogic& logic) {
        ui.listSelect(d, IDC_CART_LIST, 2);
        logic.onCommand(d, IDC_CART_REMOVE, kBnClicked);
    });
    EXPECT_EQ(cartIds(), std::vector<std::string>{"prod-a"});
}

TEST_F(CartDialogTest, RemovingTheLastItemHidesProceedAndTheTaxNote) {
    cartAdd("prod-a", "Product A", "10.00", "", "US", "");
    const int result = open([this](Window d, DialogLogic& logic) {
        EXPECT_TRUE(ui.visible(d, IDC_CART_TAX_NOTE));
        logic.onCommand(d, IDC_CART_REMOVE, kBnClicked);
        EXPECT_EQ(ui.text(d, IDC_CART_TOTAL), "Cart Total: $0.00");
        EXPECT_FALSE(ui.visible(d, IDC_CART_PROCEED));
        EXPECT_FALSE(ui.visible(d, IDC_CART_TAX_NOTE)) << "the note follows the cart";
        EXPECT_FALSE(commerce().cartFilled);
        // Proceed pressed after the cart emptied still returns 0, so checkout needs items when the
        // dialog ends, not when it opened.
        logic.onCommand(d, IDC_CART_PROCEED, kBnClicked);  // as if still reachable
    });
    EXPECT_EQ(result, 0) << "an empty cart does not go on to checkout";
    EXPECT_EQ(commerce().taxText, "0.00");
}

// The account dialog is owned by the cart dialog (so that nothing behind it
// can be pressed while it is open); the owner of what follows the cart
// dialog stays the cart dialog's own.
TEST_F(CartDialogTest, ViewAccountOpensTheAccountOverTheCartDialogAndKeepsItOpen) {
    fillThree();
    windows().dialogParent = FakeUi::kMain;
    open([this](Window d, DialogLogic& logic) {
        // The command is handled inside the dialog: the host gets the cart dialog as owner, the
        // saved parent is untouched and the cart dialog stays open.
        EXPECT_TRUE(logic.onCommand(d, IDC_CART_VIEW_ACCOUNT, kBnClicked));
        EXPECT_EQ(host.accountOwner, d);
        EXPECT_EQ(windows().dialogParent, FakeUi::kMain);
        EXPECT_EQ(ui.endedDialogs.count(d), 0u);
    });
    EXPECT_EQ(host.accountViewed, 1);
}

}  // namespace
}  // namespace orvane::test
