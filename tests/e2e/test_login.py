"""Logging in and out in the real program: the login dialog, the remembered login, the owned
products on top, the category box, and the product support button."""

import unittest

import ids
from harness import DEMO_LOGIN, LOGIN_TITLE, WineTestCase
from winconst import IDNO, IDOK, IDYES, VK_RETURN

REMEMBERED = DEMO_LOGIN  # as an earlier version remembered it: the password scrambled
OWNED = {"Skyfall Tactics", "Harbor Lights: Northern Isles", "Terrain Atlas HD", "Terrain Atlas: World Data",
         "Palette Picker", "Nebula Engine", "Chronicle Writer 3", "Pixel Studio"}
INVALID_LOGIN = "We could not log you in with the information provided. Please check your information and try again."
NOT_LOGGED_IN = ("We could not log you into your Orvane account. Please select the Login option in the main "
                 "screen.")


class LoginTest(WineTestCase):
    def rows(self, main):
        return self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]

    def purchase_requests(self):
        return [r for r in self.store.requests(path="/orvanepurchase1.asp")
                if r["body"].startswith("action=getpurchases")]

    def assert_password_only_protected(self, password, scrambled):
        """The settings key holds the e-mail as text and the password only as Windows protects it:
        a binary value whose bytes hold neither the password (ANSI or UTF-16) nor its scrambled
        form, as digits or as bytes."""
        self.assertEqual(sorted(self.driver.reg_values()), ["email", "protectedpassword"])
        sealed = self.driver.reg_get("protectedpassword")
        self.assertEqual(sealed["type"], "REG_BINARY")
        blob = bytes.fromhex(sealed["hex"])
        for form in (password.encode(), password.encode("utf-16-le"), scrambled.encode(), bytes.fromhex(scrambled)):
            self.assertNotIn(form, blob)

    def restart(self, main):
        """Exit, then start again with the same settings key."""
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)
        self.store.control("/__demo/reset-log", data=b"")
        self.start_program()

    def picture_requests(self):
        return [r for r in self.store.requests(listener="plain")
                if r["path"].endswith("/product_main.jpg") or r["path"] == "/legacy.jpg"]

    def test_first_start_asks_a_wrong_password_is_refused_the_right_one_is_remembered(self):
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.assertTrue(self.driver.checked(login, ids.IDC_LOGIN_REMEMBER))  # "Stay logged in on this computer"
        self.screenshot("login-dialog", hwnd=login)

        self.driver.set_text(login, ids.IDC_LOGIN_EMAIL, "demo@orvane.test")
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "wrongpass1")
        # Enter in the e-mail field does not log in.
        self.driver.key(login, ids.IDC_LOGIN_EMAIL, VK_RETURN)
        self.driver.call("sleep", 500)
        self.assertEqual(self.purchase_requests(), [])

        self.driver.click(login, ids.IDC_LOGIN_OK)
        box = self.box("Invalid Login")
        self.assertEqual(box["text"], INVALID_LOGIN)
        self.screenshot("invalid-login", hwnd=box["hwnd"])
        self.answer(box, IDOK)
        self.assertTrue(self.driver.visible(login, ids.IDC_LOGIN_EMAIL))  # the dialog stays open

        # Enter in the password field logs in.
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "demopass1")
        self.driver.key(login, ids.IDC_LOGIN_PASSWORD, VK_RETURN)
        self.driver.wait_gone(login, 15000)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        rows = self.wait_for(lambda: self.rows(main), "the product list")
        owned = [r for r in rows if r[0].startswith("* ")]
        self.assertEqual({r[0][2:] for r in owned}, OWNED)
        self.assertEqual(rows[:len(owned)], owned, "owned products come first")
        self.assertTrue(all(r[2] == "Library" for r in owned))
        self.assertFalse(self.driver.enabled(main, ids.IDC_LOGIN))
        self.assertTrue(self.driver.enabled(main, ids.IDC_LOGOUT))
        self.screenshot("welcome", hwnd=main)

        self.assertEqual(self.driver.reg_get("email")["data"], "demo@orvane.test")
        self.assert_password_only_protected("demopass1", REMEMBERED["password"])

    def test_a_login_an_earlier_version_remembered_is_stored_protected_and_the_next_start_uses_it(self):
        main, passed = self.open_main_window(settings=REMEMBERED)
        self.assertEqual(passed, [])
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        self.assertEqual(self.driver.reg_get("email")["data"], "demo@orvane.test")  # as it was
        self.assert_password_only_protected("demopass1", REMEMBERED["password"])

        self.restart(main)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        self.assertNotIn(LOGIN_TITLE, [w["title"] for w in self.driver.windows()])
        self.assertIn("&email=demo@orvane.test&password=demopass1&", self.purchase_requests()[0]["body"])
        self.screenshot("from-protected", hwnd=main)

    def test_a_protected_password_that_does_not_open_asks_for_the_login(self):
        # Bytes that are no protection of this user's (as from another user or computer, or damaged),
        # with the scrambled form of an earlier version beside them: no login, no message, the
        # login dialog.
        damaged = bytes.fromhex("01000000") + bytes(range(200))
        self.start_program(settings={**REMEMBERED, "protectedpassword": damaged})
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.assertEqual([w["title"] for w in self.driver.windows() if w["pid"] == self.program_pid], [LOGIN_TITLE])
        self.assertEqual(self.driver.text(login, ids.IDC_LOGIN_EMAIL), "")
        self.assertEqual(self.driver.text(login, ids.IDC_LOGIN_PASSWORD), "")
        self.assertEqual(self.purchase_requests(), [])

        # Logging in stores the login afresh.
        self.driver.set_text(login, ids.IDC_LOGIN_EMAIL, "demo@orvane.test")
        self.driver.set_text(login, ids.IDC_LOGIN_PASSWORD, "demopass1")
        self.screenshot("login-dialog", hwnd=login)
        self.driver.click(login, ids.IDC_LOGIN_OK)
        self.driver.wait_gone(login, 15000)
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        self.assert_password_only_protected("demopass1", REMEMBERED["password"])
        self.assertNotEqual(bytes.fromhex(self.driver.reg_get("protectedpassword")["hex"]), damaged)

    def test_restart_logs_in_from_the_remembered_login_without_the_dialog(self):
        main, passed = self.open_main_window(settings=REMEMBERED)
        self.assertEqual(passed, [])
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        self.assertEqual(len(self.purchase_requests()), 1)
        self.assertEqual(self.purchase_requests()[0]["body"],
                         "action=getpurchases&version=2.11&tamo=2&email=demo@orvane.test&password=demopass1"
                         "&vendorid=tolstd")

    def test_my_library_and_categories_filter_the_list(self):
        main, _ = self.open_main_window(settings=REMEMBERED)
        items = self.driver.combo_items(main, ids.IDC_CATEGORY_BOX)["items"]
        self.assertEqual(items[:3], ["All Categories", "My Library", "------"])
        self.assertEqual(len(items), len(set(items)), items)

        self.driver.combo_select(main, ids.IDC_CATEGORY_BOX, 1)
        rows = self.wait_for(lambda: [r for r in self.rows(main)] if len(self.rows(main)) == len(OWNED) else None,
                             "only the library")
        self.assertEqual({r[0][2:] for r in rows}, OWNED)
        self.screenshot("my-library", hwnd=main)

        games = items.index("Games")
        self.driver.combo_select(main, ids.IDC_CATEGORY_BOX, games)
        rows = self.wait_for(lambda: self.rows(main) if all(r[1] == "Games" for r in self.rows(main)) else None,
                             "only games")
        self.assertIn("* Skyfall Tactics", [r[0] for r in rows])
        self.assertEqual(self.driver.combo_items(main, ids.IDC_CATEGORY_BOX)["items"], items)  # never shrinks

    def test_logout_asks_and_yes_leads_back_to_the_login_dialog(self):
        main, _ = self.open_main_window(settings=REMEMBERED)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")

        self.driver.click(main, ids.IDC_LOGOUT)
        box = self.box("Logout Confirmation")
        self.screenshot("logout-question", hwnd=box["hwnd"])
        self.answer(box, IDNO)
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER), "Welcome Dana Morgan")
        self.assertIsNotNone(self.driver.reg_get("email"))

        self.driver.click(main, ids.IDC_LOGOUT)
        self.answer(self.box("Logout Confirmation"), IDYES)
        login = self.driver.wait_window(LOGIN_TITLE, 15000)
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER),
                         "You are not logged in. Please select the Login button.")
        self.assertEqual(self.driver.reg_values(), [], "the e-mail and the password in every form are gone")
        self.screenshot("after-logout", hwnd=login)

        self.driver.click(login, ids.IDC_LOGIN_CANCEL)
        box = self.box("Error")
        self.assertEqual(box["text"], NOT_LOGGED_IN)
        self.answer(box, IDOK)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "You are not logged in.", "the header")
        self.assertFalse(any(r[0].startswith("* ") for r in self.rows(main)))
        self.assertTrue(self.driver.enabled(main, ids.IDC_LOGIN))
        self.assertFalse(self.driver.enabled(main, ids.IDC_LOGOUT))

    def test_forgot_password_opens_the_store_page(self):
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.syslink_click(login, ids.IDC_LOGIN_FORGOT)
        urls = self.wait_for(lambda: self.prefix.browser_urls(), "the browser")
        self.assertEqual(len(urls), 1)
        self.assertTrue(urls[0].startswith("https://localhost"), urls)
        self.assertTrue(urls[0].endswith("/lostpwd.asp"), urls)
        self.assertTrue(self.driver.visible(login, ids.IDC_LOGIN_EMAIL))


class ListCostTest(WineTestCase):
    def test_a_fill_of_a_thousand_products_fetches_one_picture(self):
        self.store.control("/__demo/store?catalog=big&n=1000")
        main, _ = self.open_main_window(settings=REMEMBERED)
        rows = self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"], "the list")
        self.assertGreaterEqual(len(rows), 1000)
        pictures = [r for r in self.store.requests(listener="plain") if r["path"].endswith("/product_main.jpg")]
        self.assertEqual(len(pictures), 1, [p["path"] for p in pictures])

        # Another fill (a category) costs one more.
        items = self.driver.combo_items(main, ids.IDC_CATEGORY_BOX)["items"]
        self.driver.combo_select(main, ids.IDC_CATEGORY_BOX, 3)
        self.wait_for(lambda: all(r[1] == items[3] for r in self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]),
                      "the filtered list")
        self.driver.call("sleep", 300)
        pictures = [r for r in self.store.requests(listener="plain") if r["path"].endswith("/product_main.jpg")]
        self.assertEqual(len(pictures), 2)


class ProductSupportTest(WineTestCase):
    def select(self, main, name):
        rows = self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]
        row = [r[0] for r in rows].index(name)
        self.driver.list_click(main, ids.IDC_PRODUCT_LIST, row)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == name, f"{name} in the panel")

    def test_only_web_addresses_are_opened(self):
        main, _ = self.open_main_window(settings=REMEMBERED)
        self.select(main, "QuickNote Helper")  # its support address names a local program
        self.driver.click(main, ids.IDC_PRODUCT_SUPPORT)
        self.driver.call("sleep", 1000)
        self.assertEqual(self.prefix.browser_urls(), [])
        self.assertFalse([w for w in self.driver.windows() if "notepad" in w["title"].lower()])

        self.select(main, "DiskMint Cleaner")
        self.driver.click(main, ids.IDC_PRODUCT_SUPPORT)
        urls = self.wait_for(lambda: self.prefix.browser_urls(), "the browser")
        self.assertEqual(len(urls), 1)
        self.assertTrue(urls[0].startswith("http://"), urls)


if __name__ == "__main__":
    unittest.main()
