"""A scripted tour of the program under Xvfb, for machines without a display: it logs in, browses,
shows a product on sale, enters a coupon for it, fills the cart, shows the cart dialog and checkout
in both modes and buys the cart by card, shows an owned product with several files, downloads a
file and asks to log out; then a new customer creates an account, verifies it and opens Edit
Account; at last the vendor's notification. A screenshot of each screen goes to artifacts/demo/,
and scripts/demo.sh puts them together into docs/tour.png.

Run by scripts/demo.sh; it uses the end-to-end harness (ORVANE_BUILD_DIR must name the build)."""

import sys
import unittest
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

import ids  # noqa: E402
from harness import DEMO_LOGIN, LOGIN_TITLE, WineTestCase  # noqa: E402
from winconst import IDNO, IDOK, IDYES  # noqa: E402


class Tour(WineTestCase):
    artifact_dir = "demo"

    def select(self, main, name, price=None):
        rows = self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]
        row = next(i for i, r in enumerate(rows) if r[0].lstrip("* ") == name and price in (None, r[2]))
        self.driver.list_click(main, ids.IDC_PRODUCT_LIST, row)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == name, name)

    shots = 0  # numbers the screens across the tour's parts, for the contact sheet's order

    def step(self, name, hwnd):
        Tour.shots += 1
        rect = self.driver.rect(hwnd)
        path = self.session.xvfb.screenshot(self.artifacts / f"{Tour.shots:02d}-{name}.png", rect)
        print(f"  {path}", flush=True)

    def test_tour(self):
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.set_text(login, ids.IDC_LOGIN_EMAIL, "demo@orvane.test")
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "wrongpass1")
        self.step("login", login)
        self.driver.click(login, ids.IDC_LOGIN_OK)
        refused = self.driver.message_box(15000)  # a wrong password first: the error box
        self.driver.call("sleep", 300)
        self.step("error-box", refused["hwnd"])
        self.driver.press(refused["hwnd"], IDOK)
        self.driver.wait_gone(refused["hwnd"], 10000)
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "demopass1")
        self.driver.click(login, ids.IDC_LOGIN_OK)
        self.driver.wait_gone(login, 15000)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER).startswith("Welcome"), "the welcome")
        self.step("library-on-top", main)

        self.select(main, "Harbor Lights")
        self.step("on-sale-with-bundle-offer", main)

        d = self.driver
        d.click(main, ids.IDC_APPLY_COUPON)
        question = d.message_box(15000)
        d.call("sleep", 300)
        self.step("coupon-question", question["hwnd"])
        d.press(question["hwnd"], IDNO)  # Enter Manually
        entry = d.wait_window("Enter a Coupon", 15000)
        d.call("chars", entry, ids.IDC_COUPON_CODE, "save10")
        self.wait_for(lambda: d.text(entry, ids.IDC_COUPON_PREVIEW) == "SAVE10", "the coupon preview")
        self.step("coupon-entry", entry)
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
        self.step("cart", cart)
        d.click(cart, ids.IDC_CART_PROCEED)
        d.wait_gone(cart, 10000)

        checkout = d.wait_window("Secure Purchasing", 15000)
        d.click(checkout, ids.IDC_CHECKOUT_USE_PAYPAL)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN), "PayPal mode")
        self.step("checkout-paypal-mode", checkout)
        d.click(checkout, ids.IDC_CHECKOUT_USE_CARD)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD), "card mode")
        d.set_text(checkout, ids.IDC_CHECKOUT_CARD_NUMBER, "4111111111111111")
        d.combo_select(checkout, ids.IDC_CHECKOUT_MONTH, 11)
        d.combo_select(checkout, ids.IDC_CHECKOUT_YEAR, 11)
        d.set_text(checkout, ids.IDC_CHECKOUT_CCV, "123")
        self.step("checkout-card-mode", checkout)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        approved = d.message_box(30000)
        self.step("purchase-approved", approved["hwnd"])
        d.press(approved["hwnd"], IDOK)
        d.wait_gone(checkout, 10000)
        self.wait_for(lambda: ["* Harbor Lights", "Games", "Library"] in d.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"],
                      "Harbor Lights in the library", timeout=30)

        self.select(main, "Terrain Atlas HD")
        self.driver.combo_select(main, ids.IDC_FILE_BOX, 2)
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_DOWNLOAD), "a file to download")
        self.step("owned-with-several-files", main)

        self.store.control("/__demo/mirror?n=1&mode=slow&arg=60000")
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PROGRESS_TEXT).startswith("Remaining:"), "progress")
        self.step("downloading", main)
        self.store.control("/__demo/mirror?n=1&mode=ok")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PROGRESS_TEXT) == "Download Completed", "the download",
                      timeout=120)
        self.driver.call("sleep", 1200)
        self.step("downloaded", main)

        self.driver.click(main, ids.IDC_LOGOUT)
        box = self.driver.message_box(15000)
        self.step("logout-question", box["hwnd"])
        self.driver.press(box["hwnd"], IDNO)
        self.driver.wait_gone(box["hwnd"], 10000)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

    def test_tour_accounts(self):
        """A new account from the login dialog, its verification, and Edit Account."""
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.syslink_click(login, ids.IDC_LOGIN_CREATE)
        account = self.driver.wait_window("Account Managment", 15000)
        for control, text in ((ids.IDC_ACCOUNT_FIRST_NAME, "Zo\u00e9"), (ids.IDC_ACCOUNT_LAST_NAME, "Park"),
                              (ids.IDC_ACCOUNT_STREET, "12 Oak Road"), (ids.IDC_ACCOUNT_CITY, "Toronto"),
                              (ids.IDC_ACCOUNT_STATE, "Ontario"), (ids.IDC_ACCOUNT_ZIP, "M5H 1A1"),
                              (ids.IDC_ACCOUNT_EMAIL, "zoe@orvane.test"),
                              (ids.IDC_ACCOUNT_EMAIL_REPEAT, "zoe@orvane.test"),
                              (ids.IDC_ACCOUNT_USER_NAME, "zoep"), (ids.IDC_ACCOUNT_PASSWORD, "zoepass12"),
                              (ids.IDC_ACCOUNT_PASSWORD_REPEAT, "zoepass12")):
            self.driver.set_text(account, control, text)
        self.driver.combo_select(account, ids.IDC_ACCOUNT_COUNTRY, 1)  # Canada
        self.driver.click(account, ids.IDC_ACCOUNT_AGREE)
        self.wait_for(lambda: self.driver.checked(account, ids.IDC_ACCOUNT_AGREE) == 1, "the terms ticked")
        self.driver.call("sleep", 500)  # the dialog painted whole
        self.step("new-account", account)
        self.driver.click(account, ids.IDC_ACCOUNT_SUBMIT)
        box = self.driver.message_box(15000)
        self.driver.press(box["hwnd"], IDYES)  # stay logged in
        verify = self.driver.wait_window("Account Verification", 15000)
        self.driver.call("sleep", 500)  # the dialog painted whole
        self.step("verification", verify)
        link = [m["link"] for m in self.store.control("/__demo/state")["outbox"] if m["to"] == "zoe@orvane.test"][-1]
        urllib.request.urlopen(link, timeout=30).close()  # the link in the mail, followed
        self.driver.click(verify, ids.IDC_VERIFY_DONE)
        box = self.driver.message_box(15000)
        self.driver.press(box["hwnd"], box["buttons"][0]["id"])
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Zo\u00e9 Park", "the welcome")

        self.driver.click(main, ids.IDC_EDIT_ACCOUNT)
        account = self.driver.wait_window("Account Managment", 15000)
        self.wait_for(lambda: self.driver.text(account, ids.IDC_ACCOUNT_FIRST_NAME) == "Zo\u00e9", "the account")
        self.driver.call("sleep", 500)  # the dialog painted whole
        self.step("edit-account", account)
        self.driver.click(account, ids.IDC_ACCOUNT_CANCEL)
        self.driver.wait_gone(account, 10000)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

    def test_tour_notification(self):
        """The vendor's notification over the main window at the next start."""
        self.store.control("/__demo/notify?mode=ok")
        self.start_program(settings=DEMO_LOGIN)
        note = self.driver.wait_window("Tollan Studios Notifications", 30000)
        self.driver.call("sleep", 500)  # the dialog painted whole
        self.step("notification", note)
        self.driver.click(note, ids.IDC_NOTIFY_CONTINUE)
        self.driver.wait_gone(note, 10000)
        main = self.wait_main_window()
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
