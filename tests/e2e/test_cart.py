"""Filling and editing the cart in the real program: Add to Cart and Remove on a product on sale,
Bundle Pricing, a typed coupon and the automatic upgrade lookup, and the cart dialog with its total,
tax note and Remove of one of two rows with the same name."""

import unittest

import ids
from harness import DEMO_LOGIN, DriverError, WineTestCase
from winconst import IDNO, IDOK, IDYES

NOTIFICATION_SEEN = {"tolstdnotifyid": "42"}
# empty@orvane.test owns nothing and pays a tax rate of 0.0700; "emptypass" as the program keeps it.
EMPTY_LOGIN = {"email": "empty@orvane.test", "password": "A1E63ED96D421475C2"}
CART_TITLE = "Your Cart"
CHECKOUT_TITLE = "Orvane Secure Purchasing"
COUPON_QUESTION = ("Would you like us to auto-lookup an available coupon or enter one manually?\r\n\r\n"
                   "Note: Auto-Lookup applies only to upgrade discounts that are associated with a previous "
                   "purchase.")


class CartTestCase(WineTestCase):
    """A logged-in customer in front of the main window."""

    def open_as(self, login):
        main, passed = self.open_main_window(settings={**login, **NOTIFICATION_SEEN})
        self.assertEqual(passed, [], "the remembered login needs no dialog")
        self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"], "the product list")
        return main

    def rows(self, main):
        return self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]

    def select(self, main, name, price=None):
        """Selects the row of that name (and price, when two share the name) and waits for the panel."""
        rows = self.rows(main)
        matches = [i for i, r in enumerate(rows) if r[0].lstrip("* ") == name and (price is None or r[2] == price)]
        self.assertEqual(len(matches), 1, rows)
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, matches[0])
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == name, name)
        return matches[0]

    def caption(self, main, control_id):
        return self.driver.text(main, control_id)

    def wait_caption(self, main, control_id, text):
        self.wait_for(lambda: self.driver.text(main, control_id) == text, repr(text))

    def box(self, title, text=None):
        box = self.driver.message_box(15000)
        self.assertEqual(box["title"], title, box)
        if text is not None:
            self.assertEqual(box["text"], text)
        return box

    def answer(self, box, button=IDOK):
        self.driver.press(box["hwnd"], button)
        self.driver.wait_gone(box["hwnd"], 10000)

    def add_to_cart(self, main, expect_caption):
        # The panel's title comes before its buttons are set.
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_ADD_TO_CART), "Add to Cart usable")
        self.driver.click(main, ids.IDC_ADD_TO_CART)
        self.wait_caption(main, ids.IDC_ADD_TO_CART, expect_caption)

    def open_cart(self, main):
        self.driver.click(main, ids.IDC_CHECKOUT)
        return self.driver.wait_window(CART_TITLE, 15000)

    def cart_rows(self, cart):
        return self.driver.list_rows(cart, ids.IDC_CART_LIST)

    def coupon_requests(self):
        return [r["body"] for r in self.store.requests(path="/orvanecoupon1.asp")]


class CartTest(CartTestCase):
    def test_add_to_cart_on_sale_then_remove(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($7.50)")
        self.assertFalse(d.enabled(main, ids.IDC_CHECKOUT))

        self.add_to_cart(main, "Remove ($7.50)")
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (1) Items")
        self.assertTrue(d.enabled(main, ids.IDC_CHECKOUT))
        # The silent lookup found nothing for this account and said nothing.
        self.assertEqual(self.coupon_requests(),
                         ["email=empty@orvane.test&password=emptypass&vendorid=tolstd&productid=harbor"
                          "&coupon=auto&version=2.11&tamo=2"])
        self.screenshot("in-cart", hwnd=main)

        self.add_to_cart(main, "Add to Cart ($7.50)")
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (0) Items")
        self.assertFalse(d.enabled(main, ids.IDC_CHECKOUT))

    def test_bundle_pricing_places_the_members_not_owned_and_removal_takes_them_all(self):
        # demo@ owns the bundle's first member, Lighthouse Keeper: only the second one is placed.
        main = self.open_as(DEMO_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        d.click(main, ids.IDC_BUNDLE_PRICING)
        box = self.box("Important Cart Information",
                       "When you select Add to Cart we will also add Harbor Lights Expansion Bundle at a discounted "
                       "price of $6.73. Note that if you remove Harbor Lights from your cart Harbor Lights Expansion "
                       "Bundle will also be removed.")
        self.screenshot("bundle-notice", hwnd=box["hwnd"])
        self.answer(box)
        self.assertEqual(d.checked(main, ids.IDC_BUNDLE_PRICING), 1)

        self.add_to_cart(main, "Remove ($7.50)")
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (2) Items")
        cart = self.open_cart(main)
        # The member not owned is charged its part of the announced $6.73 (3.36 + 3.37).
        self.assertEqual(self.cart_rows(cart)["rows"], [["Harbor Lights", "7.50"],
                                                        ["Harbor Lights: Storm Season", "3.37"]])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $10.87")
        self.screenshot("cart", hwnd=cart)
        d.click(cart, ids.IDC_CART_CLOSE)
        d.wait_gone(cart, 10000)

        self.add_to_cart(main, "Add to Cart ($7.50)")
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (0) Items")

    def test_a_bundle_that_holds_the_product_costs_what_its_notice_announced(self):
        # Tidepool Explorer offers Tidepool Complete, which holds Tidepool Explorer itself.
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Tidepool Explorer")
        self.assertEqual(d.text(main, ids.IDC_BUNDLE_PRICING), "Add Tidepool Complete to your cart for 10% savings!")
        d.click(main, ids.IDC_BUNDLE_PRICING)
        box = self.box("Important Cart Information",
                       "When you select Add to Cart we will also add Tidepool Complete at a discounted price of "
                       "$7.20. Note that if you remove Tidepool Explorer from your cart Tidepool Complete will also "
                       "be removed.")
        self.answer(box)

        # The product is charged once, as the bundle's member, at its part of the announced price.
        self.add_to_cart(main, "Remove ($4.32)")
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (2) Items")
        cart = self.open_cart(main)
        self.assertEqual(self.cart_rows(cart)["rows"], [["Tidepool Explorer", "4.32"],
                                                        ["Tidepool Explorer: Soundtrack", "2.88"]])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $7.20")
        self.screenshot("cart", hwnd=cart)

        # The store reads the same total: two records, 7.20 plus 7 percent tax.
        d.click(cart, ids.IDC_CART_PROCEED)
        d.wait_gone(cart, 10000)
        checkout = d.wait_window(CHECKOUT_TITLE, 15000)
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_SUBTOTAL), "$7.20")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_TOTAL), "$7.70")
        d.click(checkout, ids.IDC_CHECKOUT_CANCEL)
        d.wait_gone(checkout, 10000)

    def test_typed_coupon_reprices_the_product_in_the_panel_and_in_the_cart(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        self.add_to_cart(main, "Remove ($7.50)")
        self.store.control("/__demo/reset-log", data=b"")

        d.click(main, ids.IDC_APPLY_COUPON)
        question = self.box("Select Coupon Type", COUPON_QUESTION)
        self.assertEqual([b["text"] for b in question["buttons"]],
                         ["Auto-Lookup (Upgrades Only)", "Enter Manually", "Cancel"])
        self.screenshot("question", hwnd=question["hwnd"])
        self.answer(question, IDNO)

        entry = d.wait_window("Enter a Coupon", 15000)
        self.assertTrue(d.text(entry, ids.IDC_COUPON_PROMPT).startswith("Coupon for Harbor Lights... Please enter"))
        d.call("chars", entry, ids.IDC_COUPON_CODE, "save10")
        self.wait_for(lambda: d.text(entry, ids.IDC_COUPON_PREVIEW) == "SAVE10", "the preview in upper case")
        self.screenshot("coupon-entry", hwnd=entry)
        d.click(entry, ids.IDC_COUPON_SUBMIT)
        box = self.box("Coupon Successfully Applied",
                       "The selected coupon has successfully been applied. Your new price of $6.75 is now reflected "
                       "in the cart.")
        self.answer(box)
        self.assertEqual(self.coupon_requests(),
                         ["email=empty@orvane.test&password=emptypass&vendorid=tolstd&productid=harbor"
                          "&coupon=SAVE10&version=2.11&tamo=2"])
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Remove ($6.75)")

        cart = self.open_cart(main)
        self.assertEqual(self.cart_rows(cart)["rows"], [["Harbor Lights", "6.75"]])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $6.75")
        d.click(cart, ids.IDC_CART_CLOSE)
        d.wait_gone(cart, 10000)

    def test_refused_coupon_and_cancelled_entry_change_nothing(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        d.click(main, ids.IDC_APPLY_COUPON)
        self.answer(self.box("Select Coupon Type"), IDNO)
        entry = d.wait_window("Enter a Coupon", 15000)
        d.call("chars", entry, ids.IDC_COUPON_CODE, "abcdefghijklmnopqrstuvwxyz0123")
        self.wait_for(lambda: d.text(entry, ids.IDC_COUPON_PREVIEW) == "ABCDEFGHIJKLMNOPQRSTUVWX",
                      "typing stops at 24 characters")
        d.set_text(entry, ids.IDC_COUPON_CODE, "OLDCODE")
        d.click(entry, ids.IDC_COUPON_SUBMIT)
        box = self.box("Server Message", "There was an error applying the coupon. The message received from the "
                                         "server is:\r\n\r\nexpired")
        self.answer(box)

        d.click(main, ids.IDC_APPLY_COUPON)
        self.answer(self.box("Select Coupon Type"), IDNO)
        entry = d.wait_window("Enter a Coupon", 15000)
        d.click(entry, ids.IDC_COUPON_CANCEL)
        d.wait_gone(entry, 10000)
        self.assertEqual(len(self.coupon_requests()), 1)
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($7.50)")

    def test_automatic_lookup_finds_the_upgrade_for_an_owner_of_the_earlier_product(self):
        main = self.open_as(DEMO_LOGIN)
        d = self.driver
        self.select(main, "Skyfall Tactics II")
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($29.99)")
        d.click(main, ids.IDC_APPLY_COUPON)
        self.answer(self.box("Select Coupon Type"), IDYES)
        box = self.box("Coupon Successfully Applied",
                       "The selected coupon has successfully been applied. Your new price of $24.99 has been set for "
                       "the selected product.")
        self.screenshot("applied", hwnd=box["hwnd"])
        self.answer(box)
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($24.99)")

        # The entry now carries the code: Add to Cart looks nothing up and charges the upgrade price.
        self.add_to_cart(main, "Remove ($24.99)")
        self.assertEqual(len(self.coupon_requests()), 1)
        cart = self.open_cart(main)
        self.assertEqual(self.cart_rows(cart)["rows"], [["Skyfall Tactics II", "24.99"]])
        d.click(cart, ids.IDC_CART_CLOSE)
        d.wait_gone(cart, 10000)

    def test_add_to_cart_looks_up_the_upgrade_silently(self):
        main = self.open_as(DEMO_LOGIN)
        self.select(main, "Skyfall Tactics II")
        self.driver.click(main, ids.IDC_ADD_TO_CART)
        box = self.box("Coupon Successfully Applied",
                       "We were able to locate an upgrade/bundle coupon for you. The new discounted price of $24.99 "
                       "has been set for the selected product.")
        self.answer(box)
        self.wait_caption(main, ids.IDC_ADD_TO_CART, "Remove ($24.99)")


class CartDialogTest(CartTestCase):
    def test_total_tax_note_and_removing_the_selected_row_of_two_with_the_same_name(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        self.add_to_cart(main, "Remove ($7.50)")
        self.select(main, "Pixel Studio", "$14.99")
        self.add_to_cart(main, "Remove ($14.99)")
        self.select(main, "Pixel Studio", "$0.01")
        self.add_to_cart(main, "Remove ($0.01)")
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (3) Items")

        cart = self.open_cart(main)
        listed = self.cart_rows(cart)
        self.assertEqual(listed["rows"], [["Harbor Lights", "7.50"], ["Pixel Studio", "14.99"],
                                          ["Pixel Studio", "0.01"]])
        self.assertEqual(listed["selected"], [0])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $22.50")
        self.assertTrue(d.visible(cart, ids.IDC_CART_TAX_NOTE))
        self.assertFalse(d.visible(cart, ids.IDC_CART_GIFT))
        self.screenshot("filled", hwnd=cart)
        # The main window stays usable, but its cart commands wait for the dialog.
        self.assertTrue(d.enabled(main, ids.IDC_ADD_TO_CART))
        d.click(main, ids.IDC_ADD_TO_CART)
        d.call("sleep", 500)
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Remove ($0.01)")
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (3) Items")

        d.list_select(cart, ids.IDC_CART_LIST, 2)
        d.click(cart, ids.IDC_CART_REMOVE)
        self.wait_for(lambda: len(self.cart_rows(cart)["rows"]) == 2, "the row removed")
        self.assertEqual(self.cart_rows(cart)["rows"], [["Harbor Lights", "7.50"], ["Pixel Studio", "14.99"]])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $22.49")
        self.screenshot("removed", hwnd=cart)

        d.click(cart, ids.IDC_CART_PROCEED)
        d.wait_gone(cart, 10000)
        # Checkout opens for the two items left, with their tax.
        checkout = d.wait_window(CHECKOUT_TITLE, 15000)
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_SUMMARY), "Subtotal (2 items in cart):")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_SUBTOTAL), "$22.49")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_TAX), "$1.58")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_TOTAL), "$24.07")
        d.click(checkout, ids.IDC_CHECKOUT_CANCEL)
        d.wait_gone(checkout, 10000)
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (2) Items")
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($0.01)")

    def test_view_account_holds_the_cart_dialog_until_it_is_closed(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Palette Picker")
        self.add_to_cart(main, "Remove ($2.99)")
        cart = self.open_cart(main)
        d.click(cart, ids.IDC_CART_VIEW_ACCOUNT)
        account = d.wait_window("Account Managment", 15000)
        self.wait_for(lambda: d.text(account, ids.IDC_ACCOUNT_SUBMIT) == "Update Account", "the account's details")
        # Owned by the cart dialog: nothing of the cart can be pressed meanwhile.
        self.assertFalse(d.enabled(cart, 0))
        with self.assertRaises(DriverError):  # the driver refuses a control of a disabled window
            d.click(cart, ids.IDC_CART_REMOVE)
        self.screenshot("account-over-cart")
        d.click(account, ids.IDC_ACCOUNT_CANCEL)
        d.wait_gone(account, 10000)
        self.wait_for(lambda: d.enabled(cart, 0), "the cart dialog usable again")
        self.assertEqual(self.cart_rows(cart)["rows"], [["Palette Picker", "2.99"]])
        d.click(cart, ids.IDC_CART_CLOSE)
        d.wait_gone(cart, 10000)

    def test_removing_the_last_item_hides_proceed(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Palette Picker")
        self.add_to_cart(main, "Remove ($2.99)")
        cart = self.open_cart(main)
        d.click(cart, ids.IDC_CART_REMOVE)
        self.wait_for(lambda: not d.visible(cart, ids.IDC_CART_PROCEED), "Proceed hidden")
        self.assertEqual(self.cart_rows(cart)["rows"], [])
        self.assertEqual(d.text(cart, ids.IDC_CART_TOTAL), "Cart Total: $0.00")
        self.assertFalse(d.visible(cart, ids.IDC_CART_TAX_NOTE))
        d.click(cart, ids.IDC_CART_CLOSE)
        d.wait_gone(cart, 10000)
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (0) Items")
        self.assertFalse(d.enabled(main, ids.IDC_CHECKOUT))
        self.assertEqual(self.caption(main, ids.IDC_ADD_TO_CART), "Add to Cart ($2.99)")


if __name__ == "__main__":
    unittest.main()
