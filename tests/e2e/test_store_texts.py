"""What the audit and a hostile store showed, in the real program: money texts and names shown as
the store sent them, raw values that survive a form parser, file names that leave the product
folder, rows that lead to their own product, and a store that cannot be reached."""

import subprocess
import unittest
import urllib.parse

import ids
from harness import DEMO_LOGIN, LOGIN_TITLE, WineTestCase
from winconst import IDOK, IDYES

SS_NOPREFIX = 0x80
SS_ENDELLIPSIS = 0x4000
UNREACHABLE = ("The Orvane store could not be reached. Please check your Internet connection and try again. "
               "Your login information has been kept.")
HOSTILE_FILE = "..\\..\\..\\..\\..\\..\\..\\windows\\notepad.exe"


class StoreTextsTest(WineTestCase):
    def rows(self, main):
        return self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]

    def select_row(self, main, name):
        rows = self.wait_for(lambda: self.rows(main), "the product list")
        index = [r[0] for r in rows].index(name)
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, index)
        return rows[index]

    def logged_in(self):
        main, _ = self.open_main_window(settings=DEMO_LOGIN)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan", "the header")
        return main

    def test_prices_of_four_digits_and_ampersands_are_shown_whole(self):
        main = self.logged_in()
        row = self.select_row(main, "Tollan Studio Pro")
        self.assertEqual(row[2], "$1499.99")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_ADD_TO_CART) == "Add to Cart ($1499.99)",
                      "the caption with the whole price")

        self.select_row(main, "Sword & Sorcery")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == "Sword & Sorcery", "the title")
        # The statics that show store texts draw "&" as it is.
        for control in (ids.IDC_PRODUCT_TITLE, ids.IDC_PRODUCT_INFO, ids.IDC_LOGIN_HEADER, ids.IDC_SALE_LINE):
            self.assertTrue(self.driver.call("style", main, control)["style"] & SS_NOPREFIX, control)
        self.screenshot("sword-and-sorcery", hwnd=main)

    def test_a_login_with_plus_ampersand_and_percent_works_and_survives_a_restart(self):
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.set_text(login, ids.IDC_LOGIN_EMAIL, "dana+store@orvane.test")
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "p&ss%word1")
        self.driver.click(login, ids.IDC_LOGIN_OK)
        self.driver.wait_gone(login, 15000)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER).startswith("Welcome "), "the welcome")
        body = [r["body"] for r in self.store.requests(path="/orvanepurchase1.asp")
                if r["body"].startswith("action=getpurchases")][-1]
        form = dict(urllib.parse.parse_qsl(body, encoding="latin-1"))
        self.assertEqual(form["email"], "dana+store@orvane.test")
        self.assertEqual(form["password"], "p&ss%word1")
        self.driver.close_window(main)
        self.assertEqual(self.driver.wait_exit(30000), 0)

        # The next start logs in from the remembered login, without the dialog.
        main, passed = self.open_main_window()
        self.assertEqual(passed, [])
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER).startswith("Welcome "), "the welcome")
        self.screenshot("plus-login", hwnd=main)

    def test_a_file_name_that_leaves_the_product_folder_is_not_downloadable(self):
        reply = ("success*Dana Morgan*10452*0.0825*1|\nquicknote*QuickNote Helper*" + HOSTILE_FILE +
                 "*1.0*2048*2024-01-01*tolstd*KEY*1*US*USD*3.99*no*A10001")
        self.store.control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases",
                           data=reply.encode("latin-1"))
        main = self.logged_in()
        self.select_row(main, "* QuickNote Helper")
        self.wait_for(lambda: "Not Downloadable" in self.driver.text(main, ids.IDC_FILE_STATUS), "the status line")
        self.assertFalse(self.driver.enabled(main, ids.IDC_DOWNLOAD))
        self.assertFalse(self.driver.enabled(main, ids.IDC_OPEN_FILE))
        self.screenshot("hostile-file-name", hwnd=main)
        self.assertEqual(self.prefix.opened_files(), [])

    def test_two_products_of_one_name_each_show_their_own_panel(self):
        main = self.logged_in()
        self.select_row(main, "* Pixel Studio")
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_DOWNLOAD), "Download File of the owned one")
        self.screenshot("owned-pixel", hwnd=main)
        self.select_row(main, "Pixel Studio")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_ADD_TO_CART) == "Add to Cart ($0.01)",
                      "the other one's price")
        self.assertFalse(self.driver.enabled(main, ids.IDC_DOWNLOAD))

    def test_a_very_long_customer_name_still_shows_the_greeting(self):
        self.store.control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases",
                           data=("success*" + "Ann" + "e" * 100000 + "*10452*0.0825*1").encode("latin-1"))
        main, _ = self.open_main_window(settings=DEMO_LOGIN)
        header = self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER), "the header")
        self.assertEqual(header, "Welcome Ann" + "e" * 146, "the name is cut to what the header holds (149)")
        # One line, ended with "..." where it does not fit, instead of a
        # wrapped second line that the header cannot show.
        self.assertTrue(self.driver.call("style", main, ids.IDC_LOGIN_HEADER)["style"] & SS_ENDELLIPSIS)
        self.screenshot("long-name", hwnd=main)

    def picture_colours(self, main):
        """The number of distinct colours in the product picture's area."""
        path = self.session.xvfb.screenshot(self.artifacts / f"{self.id()}-picture-area.png",
                                            rect=self.driver.rect(main, ids.IDC_PICTURE))
        out = subprocess.run(["convert", str(path), "-unique-colors", "-format", "%w", "info:"],
                             check=True, capture_output=True, text=True, timeout=30).stdout
        return int(out)

    def test_a_picture_that_cannot_be_shown_leaves_nothing_of_the_previous_one(self):
        main, _ = self.open_main_window()  # not logged in: the beta product without a picture is listed
        self.select_row(main, "Skyfall Tactics")
        self.wait_for(lambda: self.picture_colours(main) > 10, "the first product's picture")
        self.select_row(main, "Orbit Sandbox")  # its picture address answers 404 with a page
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == "Orbit Sandbox", "the title")
        self.wait_for(lambda: self.picture_colours(main) == 1, "an empty picture area")
        self.screenshot("no-picture", hwnd=main)

    def test_a_certificate_for_another_host_says_the_store_cannot_be_reached(self):
        self.store.control("/__demo/cert?mode=wronghost")
        self.start_program(settings=DEMO_LOGIN)
        box = self.driver.message_box(30000)
        self.assertEqual(box["text"], UNREACHABLE)
        self.screenshot("unreachable", hwnd=box["hwnd"])
        self.driver.press(box["hwnd"], box["buttons"][0]["id"])
        self.assertEqual(self.store.requests(listener="store-https"), [], "no body reached the store")
        main = self.wait_main_window()
        self.assertEqual(self.driver.reg_get("email")["data"], "demo@orvane.test", "the login is kept")
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER), "You are not logged in.")


SCREEN = (0, 0, 1280, 1024)  # the harness's screen; without a task bar it is the work area
NOTIFICATION_SEEN = {"tolstdnotifyid": "42"}
SERVER_PREFIX = "There was an error applying the coupon. The message received from the server is:\r\n\r\n"


class StoreMessagesTest(WineTestCase):
    """The store's own words in the program's message box, however long or odd: a box appears,
    on the screen, with at most a few hundred characters of them."""

    def logged_in(self):
        main, passed = self.open_main_window(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN})
        self.assertEqual(passed, [])
        rows = self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"], "the product list")
        return main, rows

    def assert_on_screen(self, box):
        left, top, right, bottom = self.driver.rect(box["hwnd"])
        self.assertTrue(left >= SCREEN[0] and top >= SCREEN[1] and right <= SCREEN[2] and bottom <= SCREEN[3],
                        f"box at {(left, top, right, bottom)}")
        return right - left, bottom - top

    def test_a_refused_coupon_shows_the_stores_words_within_bounds(self):
        sorry = "We are sorry. " * 15000  # 210 KB
        cases = [
            ("200kb-we", "failed|" + sorry, "We are sorry. We are sorry.", 400),
            ("30kb", "failed|" + "Sorry, " * 4300, SERVER_PREFIX + "Sorry, Sorry,", len(SERVER_PREFIX) + 400),
            ("300-characters-one-line", "failed|We " + "X" * 297, "We XXXX", 300),
            ("nul", "failed|We found\0no such coupon.", "We found no such coupon.", 24),
        ]
        main, rows = self.logged_in()
        index = [r[0] for r in rows].index("Harbor Lights")
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, index)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == "Harbor Lights", "the product")
        for name, reply, start, longest in cases:
            with self.subTest(name):
                self.store.control("/__demo/canned?path=/orvanecoupon1.asp", data=reply.encode("latin-1"))
                self.driver.click(main, ids.IDC_APPLY_COUPON)
                self.answer(self.box("Select Coupon Type"), IDYES)
                box = self.box("Server Message")
                self.screenshot(name, hwnd=box["hwnd"])
                width, height = self.assert_on_screen(box)
                self.assertTrue(box["text"].startswith(start), box["text"][:80])
                self.assertLessEqual(len(box["text"]), longest)
                if name == "nul":
                    self.assertEqual(box["text"], start)
                else:
                    self.assertTrue(box["text"].endswith("...") or name.startswith("300"), box["text"][-20:])
                    self.assertLess(height, 400, "a few lines, not thousands of pixels")
                self.answer(box, IDOK)

    def test_an_account_error_of_100_kb_gives_a_box_on_the_screen(self):
        self.store.control("/__demo/canned?path=/orvaneaccount.asp&action=update",
                           data=("Error: " + "x" * 100000).encode("latin-1"))
        main, _ = self.logged_in()
        self.driver.click(main, ids.IDC_EDIT_ACCOUNT)
        account = self.driver.wait_window("Account Managment", 15000)
        self.wait_for(lambda: self.driver.text(account, ids.IDC_ACCOUNT_FIRST_NAME) == "Dana", "the stored fields")
        self.driver.set_text(account, ids.IDC_ACCOUNT_CURRENT_PASSWORD, "demopass1")
        self.driver.click(account, ids.IDC_ACCOUNT_AGREE)
        self.wait_for(lambda: self.driver.checked(account, ids.IDC_ACCOUNT_AGREE) == 1, "the terms ticked")
        self.driver.click(account, ids.IDC_ACCOUNT_SUBMIT)
        box = self.box("Error")
        self.screenshot(hwnd=box["hwnd"])
        self.assert_on_screen(box)
        self.assertEqual(box["text"], "Error: " + "x" * 390 + "...")
        self.answer(box, IDOK)
        self.assertTrue(self.driver.visible(account, 0), "the dialog stays open")


class TaxRateTest(WineTestCase):
    """A login whose tax rate is no rate: browsing and downloads go on, purchases do not."""

    def test_a_negative_rate_stops_purchases_and_leaves_downloads(self):
        (self.prefix.path / "drive_c" / "orvane-downloads").mkdir()
        reply = ("success*Dana Morgan*10452*-0.5*1|\npalette*Palette Picker*PalettePicker.zip*1.0*100*2024-02-20"
                 "*tolstd*KEY*1*PA*USD*2.99*no*A10003")
        self.store.control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases",
                           data=reply.encode("latin-1"))
        main, passed = self.open_main_window(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN,
                                                       "FolderPath": r"C:\orvane-downloads"})
        self.assertEqual(passed, [], "logged in without a word")
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan", "the greeting")
        rows = self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"], "the product list")

        # Add to Cart: the customer is told, nothing goes into the cart.
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, [r[0] for r in rows].index("Harbor Lights"))
        self.wait_for(lambda: self.driver.text(main, ids.IDC_ADD_TO_CART) == "Add to Cart ($7.50)", "the product")
        self.store.control("/__demo/reset-log", data=b"")
        self.driver.click(main, ids.IDC_ADD_TO_CART)
        box = self.box("Purchases Not Possible")
        self.assertTrue(box["text"].startswith("Purchases are not possible right now: the store did not send a "
                                               "valid tax rate for your account"), box["text"])
        self.screenshot("told", hwnd=box["hwnd"])
        self.answer(box, IDOK)
        self.assertEqual(self.driver.text(main, ids.IDC_ADD_TO_CART), "Add to Cart ($7.50)")
        self.assertEqual(self.driver.text(main, ids.IDC_CHECKOUT), "Checkout (0) Items")
        self.assertFalse(self.driver.enabled(main, ids.IDC_CHECKOUT))
        self.assertEqual(self.store.requests(listener="store-https"), [], "no coupon lookup, no purchase")

        # The owned product downloads as ever.
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, [r[0] for r in rows].index("* Palette Picker"))
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_DOWNLOAD), "Download File")
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_for(lambda: self.prefix.opened_files(), "the downloaded file opened", timeout=60)
        downloaded = self.prefix.path / "drive_c" / "orvane-downloads" / "OrvanePurchase" / "tolstd" / "PalettePicker.zip"
        self.assertEqual(downloaded.stat().st_size, 100)
        self.screenshot("downloaded", hwnd=main)
        self.assertEqual(self.store.requests(path="/cgi-bin/orvaneprocess1.asp"), [])


if __name__ == "__main__":
    unittest.main()
