"""A scripted tour of the program under Xvfb, for machines without a display: it logs in, browses,
shows a product on sale, enters a coupon for it, fills the cart, shows the cart dialog and checkout
in both modes and buys the cart by card, shows an owned product with several files, downloads a file and asks to log out, saving a screenshot of each
step in artifacts/demo/.

Run by scripts/demo.sh; it uses the end-to-end harness (ORVANE_BUILD_DIR must name the build)."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

import ids  # noqa: E402
from harness import LOGIN_TITLE, WineTestCase  # noqa: E402
from winconst import IDNO, IDOK  # noqa: E402


class Tour(WineTestCase):
    artifact_dir = "demo"

    def select(self, main, name, price=None):
        rows = self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]
        row = next(i for i, r in enumerate(rows) if r[0].lstrip("* ") == name and price in (None, r[2]))
        self.driver.list_click(main, ids.IDC_PRODUCT_LIST, row)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == name, name)

    def step(self, name, hwnd):
        path = self.screenshot(name, hwnd=hwnd)
        print(f"  {path}", flush=True)

    def test_tour(self):
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.set_text(login, ids.IDC_LOGIN_EMAIL, "demo@orvane.test")
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "demopass1")
        self.step("1-login", login)
        self.driver.click(login, ids.IDC_LOGIN_OK)
        self.driver.wait_gone(login, 15000)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER).startswith("Welcome"), "the welcome")
        self.step("2-library-on-top", main)

        self.select(main, "Harbor Lights")
        self.step("3-on-sale-with-bundle-offer", main)

        d = self.driver
        d.click(main, ids.IDC_APPLY_COUPON)
        question = d.message_box(15000)
        d.press(question["hwnd"], IDNO)  # Enter Manually
        entry = d.wait_window("Enter a Coupon", 15000)
        d.call("chars", entry, ids.IDC_COUPON_CODE, "save10")
        self.wait_for(lambda: d.text(entry, ids.IDC_COUPON_PREVIEW) == "SAVE10", "the coupon preview")
        self.step("3a-coupon-entry", entry)
        d.click(entry, ids.IDC_COUPON_SUBMIT)
        applied = d.message_box(15000)
        d.press(applied["hwnd"], IDOK)
        d.wait_gone(applied["hwnd"], 10000)
        d.click(main, ids.IDC_ADD_TO_CART)
        self.wait_for(lambda: d.text(main, ids.IDC_ADD_TO_CART) == "Remove ($6.75)", "Harbor Lights in the cart")
        self.select(main, "Pixel Studio", "$0.01")
        d.click(main, ids.IDC_ADD_TO_CART)
        self.wait_for(lambda: d.text(main, ids.IDC_CHECKOUT) == "Checkout (2) Items", "two items in the cart")
        d.click(main, ids.IDC_CHECKOUT)
        cart = d.wait_window("Your Cart", 15000)
        self.step("3b-cart", cart)
        d.click(cart, ids.IDC_CART_PROCEED)
        d.wait_gone(cart, 10000)

        checkout = d.wait_window("Secure Purchasing", 15000)
        d.click(checkout, ids.IDC_CHECKOUT_USE_PAYPAL)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN), "PayPal mode")
        self.step("3c-checkout-paypal-mode", checkout)
        d.click(checkout, ids.IDC_CHECKOUT_USE_CARD)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD), "card mode")
        d.set_text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER, "4111111111111111")
        d.combo_select(checkout, ids.IDC_CHECKOUT_MONTH, 11)
        d.combo_select(checkout, ids.IDC_CHECKOUT_YEAR, 11)
        d.set_text(checkout, ids.IDC_CHECKOUT_CCV, "123")
        self.step("3d-checkout-card-mode", checkout)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        approved = d.message_box(30000)
        self.step("3e-purchase-approved", approved["hwnd"])
        d.press(approved["hwnd"], IDOK)
        d.wait_gone(checkout, 10000)
        self.wait_for(lambda: ["* Harbor Lights", "Games", "Library"] in d.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"],
                      "Harbor Lights in the library", timeout=30)

        self.select(main, "Terrain Atlas HD")
        self.driver.combo_select(main, ids.IDC_FILE_BOX, 2)
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_DOWNLOAD), "a file to download")
        self.step("4-owned-with-several-files", main)

        self.store.control("/__demo/mirror?n=1&mode=slow&arg=60000")
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PROGRESS_TEXT).startswith("Remaining:"), "progress")
        self.step("5-downloading", main)
        self.store.control("/__demo/mirror?n=1&mode=ok")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PROGRESS_TEXT) == "Download Completed", "the download",
                      timeout=120)
        self.driver.call("sleep", 1200)
        self.step("6-downloaded", main)

        self.driver.click(main, ids.IDC_LOGOUT)
        box = self.driver.message_box(15000)
        self.step("7-logout-question", box["hwnd"])
        self.driver.press(box["hwnd"], IDNO)
        self.driver.wait_gone(box["hwnd"], 10000)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
