"""Buying in the real program: from a product in the main window through the cart dialog to
checkout, paid by card or through a PayPal session approved in the browser; the purchase is owned
and downloadable at once, and the card number is left nowhere in the test's Wine prefix."""

import datetime
import html
import os
import re
import unittest
import urllib.parse
import urllib.request

import ids
from test_cart import CHECKOUT_TITLE, EMPTY_LOGIN, CartTestCase

DOWNLOADS = r"C:\orvane-downloads"
CARD = "4111111111111111"
DECLINED_CARD = "4000000000000002"
# Palette Picker: 2.99 with the tax of 0.0700, for empty@orvane.test.
PALETTE_ITEM = "palette|Palette+Picker|2.99||0.21|tolstd|Tollan+Studios|US*"
BODY_START = ("action=purchase&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0"
              "&version=2.11&tamo=2&email=empty@orvane.test&password=emptypass&productlist=" + PALETTE_ITEM)
BODY_END = "&gift=no&taxrate=0.0700&total=$3.20"
APPROVED = ("Your purchase has been approved! Your order number is {order}.\n\nA receipt has been emailed to "
            "you. This order has also been saved in your Orvane account.\n\nWe thank you for your purchase!")


class CheckoutTestCase(CartTestCase):
    """Empty@ at checkout with Palette Picker in the cart."""

    def setUp(self):
        super().setUp()
        (self.prefix.path / "drive_c" / "orvane-downloads").mkdir()

    def start(self):
        """Empty@ in front of the main window with Palette Picker in the cart; returns (main, checkout)."""
        main, passed = self.open_main_window(settings={**EMPTY_LOGIN, "tolstdnotifyid": "42",
                                                       "FolderPath": DOWNLOADS})
        self.assertEqual(passed, [])
        checkout = self.to_checkout(main)
        self.store.control("/__demo/reset-log", data=b"")
        return main, checkout

    def to_checkout(self, main):
        """Palette Picker added to the cart and the cart proceeded to checkout; returns checkout."""
        self.wait_for(lambda: self.rows(main), "the product list")
        self.select(main, "Palette Picker")
        self.add_to_cart(main, "Remove ($2.99)")
        cart = self.open_cart(main)
        self.driver.click(cart, ids.IDC_CART_PROCEED)
        self.driver.wait_gone(cart, 10000)
        return self.driver.wait_window(CHECKOUT_TITLE, 15000)

    def type_card(self, checkout, ccv="123"):
        """The card as a customer types it, a key at a time (no copy of the whole number passes
        through a message of the driver's)."""
        d = self.driver
        d.call("chars", checkout, ids.IDC_CHECKOUT_CARD_NUMBER, CARD)
        self.wait_for(lambda: d.text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER) == CARD, "the typed card number")
        d.combo_select(checkout, ids.IDC_CHECKOUT_MONTH, 11)  # 12
        d.combo_select(checkout, ids.IDC_CHECKOUT_YEAR, 11)   # 30
        d.call("chars", checkout, ids.IDC_CHECKOUT_CCV, ccv)
        self.wait_for(lambda: d.text(checkout, ids.IDC_CHECKOUT_CCV) == ccv, "the typed CCV")

    def fill_card(self, checkout, number):
        d = self.driver
        d.set_text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER, number)
        d.combo_select(checkout, ids.IDC_CHECKOUT_MONTH, 11)  # 12
        d.combo_select(checkout, ids.IDC_CHECKOUT_YEAR, 11)   # 30
        d.set_text(checkout, ids.IDC_CHECKOUT_CCV, "123")

    def purchases(self):
        return [r["body"] for r in self.store.requests(path="/cgi-bin/orvaneprocess1.asp")]

    def wait_owned(self, main):
        """Store start-up ran again: the product is listed as owned, in the library."""
        self.wait_for(lambda: ["* Palette Picker", "Graphics", "Library"] in self.rows(main),
                      "Palette Picker in the library", timeout=30)

    def files_holding(self, needle):
        """Files of the prefix written for it (not the Windows files it shares with the template)
        that hold the bytes, as 8-bit or as UTF-16 text."""
        wide = needle.decode().encode("utf-16-le")
        found = []
        for folder, _, names in os.walk(self.prefix.path):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path) or os.stat(path).st_nlink > 1:
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                if needle in data or wide in data:
                    found.append(path)
        return found

    def approve_in_browser(self, url):
        """What the customer does in the browser: open the session page and follow its Approve link."""
        parts = urllib.parse.urlsplit(url)
        with urllib.request.urlopen(self.store.url(parts.path + "?" + parts.query), timeout=30) as page:
            text = page.read().decode("cp1252")
        link = re.search(r'href="([^"]*approve=yes[^"]*)"', text)
        self.assertIsNotNone(link, text)
        with urllib.request.urlopen(self.store.url(html.unescape(link.group(1))), timeout=30) as page:
            self.assertIn("Payment approved", page.read().decode("cp1252"))


class CheckoutTest(CheckoutTestCase):
    def test_card_purchase_makes_the_product_owned_and_downloadable(self):
        main, checkout = self.start()
        d = self.driver
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_SUMMARY), "Subtotal (1 item in cart):")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_SUBTOTAL), "$2.99")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_TAX), "$0.21")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_TOTAL), "$3.20")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_EMAIL), "empty@orvane.test")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_CARD_NAME), "Erin Blake")
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_STATUS), "Status: Waiting for customer input...")
        self.assertTrue(d.checked(checkout, ids.IDC_CHECKOUT_USE_CARD))
        self.assertFalse(d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN))
        years = d.combo_items(checkout, ids.IDC_CHECKOUT_YEAR)
        self.assertEqual(years["count"], 20)
        self.assertEqual(years["items"][years["selected"]], str(datetime.date.today().year % 100),
                         "the current year is chosen")
        self.fill_card(checkout, CARD)
        self.screenshot("card", hwnd=checkout)

        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        box = self.box("Information", APPROVED.format(order="A10100"))
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_STATUS),
                         "Your purchase has been approved! Your order number is A10100")
        self.screenshot("approved", hwnd=box["hwnd"])
        self.answer(box)
        d.wait_gone(checkout, 10000)
        self.assertEqual(self.purchases(),
                         [BODY_START + "&cname=Erin+Blake&cardnum=" + CARD + "&expdate=1230&ccv=123" + BODY_END])

        self.wait_owned(main)
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (0) Items")
        self.assertFalse(d.enabled(main, ids.IDC_CHECKOUT))
        self.select(main, "Palette Picker")
        self.assertEqual(d.text(main, ids.IDC_ORDER_LINK), "Order Number: A10100")
        d.click(main, ids.IDC_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Completed", "the download")
        self.wait_for(lambda: self.prefix.opened_files(), "the downloaded file opened")
        self.screenshot("owned", hwnd=main)
        downloaded = self.prefix.path / "drive_c" / "orvane-downloads" / "OrvanePurchase" / "tolstd" / "PalettePicker.zip"
        self.assertEqual(downloaded.stat().st_size, 100)

        # Nothing of the card reached a file or the registry of the prefix.
        d.click(main, ids.IDC_EXIT)
        self.assertEqual(d.wait_exit(15000), 0)
        self.driver.close()
        self.prefix.wait_server()
        self.assertEqual(self.files_holding(CARD.encode()), [])
        self.assertTrue(self.files_holding(b"empty@orvane.test"), "the search finds what the program did store")

    def test_declined_card_keeps_the_dialog_the_cart_and_the_fields(self):
        main, checkout = self.start()
        d = self.driver
        self.fill_card(checkout, DECLINED_CARD)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        box = self.box("Purchase Error", "Your transaction has been declined.")
        self.answer(box)
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_STATUS), "Declined: card declined by the issuing bank")
        self.assertTrue(d.enabled(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD))
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER), DECLINED_CARD)
        self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_CCV), "123")
        self.screenshot("declined", hwnd=checkout)

        # Corrected, the card goes through in the same dialog.
        d.set_text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER, CARD)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.answer(self.box("Information", APPROVED.format(order="A10100")))
        d.wait_gone(checkout, 10000)
        self.assertEqual(len(self.purchases()), 2)
        self.wait_owned(main)

    def test_cancel_after_a_decline_keeps_the_cart(self):
        main, checkout = self.start()
        d = self.driver
        self.fill_card(checkout, DECLINED_CARD)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.answer(self.box("Purchase Error"))
        d.click(checkout, ids.IDC_CHECKOUT_CANCEL)
        d.wait_gone(checkout, 10000)
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (1) Items")
        self.assertTrue(d.enabled(main, ids.IDC_CHECKOUT))

    def test_paypal_session_approved_in_the_browser_buys_the_cart(self):
        main, checkout = self.start()
        d = self.driver
        d.click(checkout, ids.IDC_CHECKOUT_USE_PAYPAL)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN), "PayPal mode")
        self.assertFalse(d.enabled(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD))
        self.assertFalse(d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE))
        self.assertEqual((d.checked(checkout, ids.IDC_CHECKOUT_USE_CARD),
                          d.checked(checkout, ids.IDC_CHECKOUT_USE_PAYPAL)), (0, 1), "one way to pay")
        self.screenshot("paypal-mode", hwnd=checkout)

        d.click(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN)
        self.wait_for(lambda: self.prefix.browser_urls(), "the PayPal page in the browser")
        url = self.prefix.browser_urls()[0]
        match = re.fullmatch(r"https://localhost:\d+/orvanepaypal1\.asp\?session=(EC[0-9A-F]{14})", url)
        self.assertIsNotNone(match, url)
        token = match.group(1)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE), "Complete enabled")
        self.assertFalse(d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN))
        self.assertEqual([r["body"] for r in self.store.requests(path="/orvanepaypal1.asp")],
                         ["mode=setexp&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0"
                          "&version=2.11&tamo=2&email=empty@orvane.test&password=emptypass&productlist="
                          + PALETTE_ITEM + "&curtype=USD&total=$3.20"])

        # Pressed before the customer approved: the store refuses, the button comes back.
        d.click(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE)
        box = self.box("Purchase Error")
        self.assertTrue(box["text"].startswith("Error: The PayPal payment has not been approved yet."), box)
        self.answer(box)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE), "Complete enabled again")
        self.assertFalse(d.enabled(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD))

        self.approve_in_browser(url)
        d.click(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE)
        self.answer(self.box("Information", APPROVED.format(order="A10100")))
        d.wait_gone(checkout, 10000)
        self.assertEqual(self.purchases()[-1], BODY_START + "&paypal=yes&cardnum=" + token + BODY_END)
        self.wait_owned(main)
        self.assertEqual(self.store.control("/__demo/state")["paypalSessions"][token]["state"], "used")

    def test_terms_link_opens_the_terms_page(self):
        _, checkout = self.start()
        self.driver.syslink_click(checkout, ids.IDC_CHECKOUT_TERMS_LINK)
        self.wait_for(lambda: self.prefix.browser_urls(), "the terms page")
        self.assertRegex(self.prefix.browser_urls()[0], r"^https://localhost:\d+/view\.asp\?page=tos$")
        self.driver.click(checkout, ids.IDC_CHECKOUT_CANCEL)


if __name__ == "__main__":
    unittest.main()
