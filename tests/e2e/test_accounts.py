"""Store accounts in the real program: a new customer creates an account from the first start's
login dialog, verifies it through the demo store's page, is remembered across a restart, and edits
the account from the main window."""

import urllib.request

import ids
from harness import DEMO_LOGIN, LOGIN_TITLE, MAIN_TITLE, WineTestCase
from winconst import IDOK, IDYES

ACCOUNT_TITLE = "Account Managment"
VERIFY_TITLE = "Account Verification"
IVORY = "C\u00f4te d'Ivoire"


class AccountTest(WineTestCase):
    def account_requests(self, action):
        return [r for r in self.store.requests(path="/orvaneaccount.asp")
                if r["body"].startswith("action=" + action)]

    def purchase_requests(self):
        return [r for r in self.store.requests(path="/orvanepurchase1.asp")
                if r["body"].startswith("action=getpurchases")]

    def shoot(self, name, hwnd):
        self.driver.call("sleep", 500)  # let the dialog finish painting
        self.screenshot(name, hwnd=hwnd)

    def greeting(self, main, name):
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome " + name,
                      f"the header greeting {name}", timeout=30)

    def restart(self):
        """Exit from the main window, start again and wait for the main window, which must come
        without the login dialog."""
        self.driver.click(self.main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)
        self.store.control("/__demo/reset-log", data=b"")
        self.start_program()
        main = self.wait_main_window()
        self.assertNotIn(LOGIN_TITLE, [w["title"] for w in self.driver.windows()])
        return main

    def test_create_verify_remember_and_edit_an_account(self):
        # First start: the login dialog, and its link to a new account.
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.syslink_click(login, ids.IDC_LOGIN_CREATE)
        account = self.driver.wait_window(ACCOUNT_TITLE, 15000)
        self.assertEqual(self.driver.text(account, ids.IDC_ACCOUNT_HEADING), "Create a New Orvane Account...")
        self.assertFalse(self.driver.visible(account, ids.IDC_ACCOUNT_CURRENT_PASSWORD))
        self.assertTrue(self.driver.text(account, ids.IDC_ACCOUNT_TERMS).startswith("ORVANE TERMS OF SERVICE\r\n"))
        countries = self.driver.combo_items(account, ids.IDC_ACCOUNT_COUNTRY)
        self.assertEqual(countries["count"], 248)
        self.assertEqual(countries["selected"], 0)
        self.shoot("create-mode", account)

        fields = {ids.IDC_ACCOUNT_FIRST_NAME: "Zo\u00e9", ids.IDC_ACCOUNT_LAST_NAME: "Park",
                  ids.IDC_ACCOUNT_STREET: "12 Oak Road", ids.IDC_ACCOUNT_CITY: "Abidjan",
                  ids.IDC_ACCOUNT_STATE: "Lagunes", ids.IDC_ACCOUNT_ZIP: "01 BP 77",
                  ids.IDC_ACCOUNT_EMAIL: "zoe@orvane.test", ids.IDC_ACCOUNT_EMAIL_REPEAT: "zoe@orvane.test",
                  ids.IDC_ACCOUNT_USER_NAME: "zoep", ids.IDC_ACCOUNT_PASSWORD: "zoepass12",
                  ids.IDC_ACCOUNT_PASSWORD_REPEAT: "zoepass12"}
        for control, text in fields.items():
            self.driver.set_text(account, control, text)
        self.driver.combo_select(account, ids.IDC_ACCOUNT_COUNTRY, countries["items"].index(IVORY))
        self.driver.click(account, ids.IDC_ACCOUNT_AGREE)
        self.wait_for(lambda: self.driver.checked(account, ids.IDC_ACCOUNT_AGREE) == 1, "the terms ticked")
        self.shoot("create-mode-filled", account)
        self.driver.click(account, ids.IDC_ACCOUNT_SUBMIT)

        created = self.box("Account Created...")
        self.assertTrue(created["text"].startswith("Your account has been successfully created."), created)
        self.answer(created, IDYES)
        self.assertEqual(self.account_requests("new")[0]["body"],
                         "action=new&Name=Zo%e9&LastName=Park&Address1=12+Oak+Road&City=Abidjan"
                         "&StateProv=Lagunes&Zipcode=01+BP+77&Email=zoe%40orvane.test&Password1=zoepass12"
                         "&UserName=zoep&Country=C%f4te+d'Ivoire")
        # Written once the box has returned: wait for it rather than race the program.
        self.wait_for(lambda: (self.driver.reg_get("email") or {}).get("data") == "zoe@orvane.test",
                      "the remembered e-mail")

        # Verification: not yet, a resent mail, the link followed, then confirmed.
        verify = self.driver.wait_window(VERIFY_TITLE, 15000)
        self.assertTrue(self.driver.text(verify, ids.IDC_VERIFY_TEXT).endswith("allows mail from noreply@orvane.test."))
        self.shoot("verification", verify)
        self.driver.click(verify, ids.IDC_VERIFY_DONE)
        self.answer(self.box("Account Not Verified"), IDOK)
        self.driver.click(verify, ids.IDC_VERIFY_RESEND)
        self.answer(self.box("Email Sent!"), IDOK)
        self.assertEqual(self.account_requests("resend")[-1]["body"], "action=resend&email=zoe@orvane.test")

        links = [m["link"] for m in self.store.control("/__demo/state")["outbox"] if m["to"] == "zoe@orvane.test"]
        self.assertEqual(len(links), 2)  # on creation and on resend
        with urllib.request.urlopen(links[-1], timeout=30) as page:  # the customer follows the link
            self.assertEqual(page.status, 200)
        self.driver.click(verify, ids.IDC_VERIFY_DONE)
        self.answer(self.box("Account Verified"), IDOK)
        self.driver.wait_gone(verify, 10000)
        self.driver.wait_gone(account, 10000)
        self.driver.wait_gone(login, 10000)

        main = self.wait_main_window()
        self.greeting(main, "Zo\u00e9 Park")
        self.assertTrue(self.driver.enabled(main, ids.IDC_EDIT_ACCOUNT))
        self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"] > 0, "the product list")
        self.screenshot("welcome", hwnd=main)

        # Restart: logged in from the remembered login.
        main = self.restart()
        self.greeting(main, "Zo\u00e9 Park")
        self.assertIn("&email=zoe@orvane.test&password=zoepass12&", self.purchase_requests()[0]["body"])

        # Edit Account: the stored fields, the country selected; a new name and password.
        self.driver.click(main, ids.IDC_EDIT_ACCOUNT)
        account = self.driver.wait_window(ACCOUNT_TITLE, 15000)
        self.wait_for(lambda: self.driver.text(account, ids.IDC_ACCOUNT_FIRST_NAME) == "Zo\u00e9", "the stored fields")
        self.assertEqual(self.driver.text(account, ids.IDC_ACCOUNT_HEADING), "Edit your Orvane Account...")
        self.assertEqual(self.driver.text(account, ids.IDC_ACCOUNT_SUBMIT), "Update Account")
        self.assertTrue(self.driver.visible(account, ids.IDC_ACCOUNT_CURRENT_PASSWORD))
        passwords = (ids.IDC_ACCOUNT_PASSWORD, ids.IDC_ACCOUNT_PASSWORD_REPEAT)
        for control, text in fields.items():
            self.assertEqual(self.driver.text(account, control), "" if control in passwords else text, control)
        country = self.driver.combo_items(account, ids.IDC_ACCOUNT_COUNTRY)
        self.assertEqual(country["items"][country["selected"]], IVORY)
        self.shoot("edit-mode", account)

        self.driver.set_text(account, ids.IDC_ACCOUNT_FIRST_NAME, "Zoey")
        self.driver.set_text(account, ids.IDC_ACCOUNT_PASSWORD, "zoepass99")
        self.driver.set_text(account, ids.IDC_ACCOUNT_PASSWORD_REPEAT, "zoepass99")
        self.driver.set_text(account, ids.IDC_ACCOUNT_CURRENT_PASSWORD, "zoepass12")
        self.driver.click(account, ids.IDC_ACCOUNT_AGREE)
        self.wait_for(lambda: self.driver.checked(account, ids.IDC_ACCOUNT_AGREE) == 1, "the terms ticked")
        remembered = self.driver.reg_get("protectedpassword")["hex"]
        self.driver.click(account, ids.IDC_ACCOUNT_SUBMIT)
        self.answer(self.box("Your account was updated..."), IDOK)
        self.driver.wait_gone(account, 10000)
        self.assertEqual(self.account_requests("update")[0]["body"],
                         "action=update&login=zoe@orvane.test&Name=Zoey&LastName=Park&Address1=12+Oak+Road"
                         "&City=Abidjan&StateProv=Lagunes&Zipcode=01+BP+77&Email=zoe%40orvane.test"
                         "&Password1=zoepass99&UserName=zoep&Password=zoepass12&Country=C%f4te+d'Ivoire")
        self.greeting(main, "Zoey Park")  # the store's name for the account, asked again after the update
        self.wait_for(lambda: (self.driver.reg_get("protectedpassword") or {}).get("hex") not in (None, remembered),
                      "the remembered password rewritten")

        # The next start logs in with the new password.
        main = self.restart()
        self.greeting(main, "Zoey Park")
        self.assertIn("&email=zoe@orvane.test&password=zoepass99&", self.purchase_requests()[0]["body"])
        self.assertTrue(MAIN_TITLE in self.driver.title(main))

    def test_a_refused_remembered_login_still_opens_a_new_account(self):
        # The remembered login no longer works (its account is gone): the store refuses it, the
        # login dialog opens, and its link must lead to a new account, not to the old one.
        self.start_program(settings={"email": "gone@orvane.test", "password": DEMO_LOGIN["password"]})
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.syslink_click(login, ids.IDC_LOGIN_CREATE)
        account = self.driver.wait_window(ACCOUNT_TITLE, 15000)
        self.assertEqual(self.driver.text(account, ids.IDC_ACCOUNT_HEADING), "Create a New Orvane Account...")
        self.assertEqual(self.driver.text(account, ids.IDC_ACCOUNT_EMAIL), "")
        self.assertEqual(self.account_requests("view"), [])
        self.driver.click(account, ids.IDC_ACCOUNT_CANCEL)
        self.driver.wait_gone(account, 10000)
        self.assertTrue(self.driver.visible(login, ids.IDC_LOGIN_EMAIL))  # back at the login dialog

    def test_a_new_account_whose_answer_is_lost_reaches_the_store_once(self):
        # The store creates the account and the connection breaks before its answer: the request
        # is never sent a second time (the customer would be told that the address is in use).
        self.store.control("/__demo/drop?listener=store-https&what=path&path=/orvaneaccount.asp&action=new"
                           "&processed=1")
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.syslink_click(login, ids.IDC_LOGIN_CREATE)
        account = self.driver.wait_window(ACCOUNT_TITLE, 15000)
        fields = {ids.IDC_ACCOUNT_FIRST_NAME: "Ada", ids.IDC_ACCOUNT_LAST_NAME: "Lind",
                  ids.IDC_ACCOUNT_STREET: "1 Elm Street", ids.IDC_ACCOUNT_CITY: "Oslo",
                  ids.IDC_ACCOUNT_STATE: "Oslo", ids.IDC_ACCOUNT_ZIP: "0150",
                  ids.IDC_ACCOUNT_EMAIL: "ada@orvane.test", ids.IDC_ACCOUNT_EMAIL_REPEAT: "ada@orvane.test",
                  ids.IDC_ACCOUNT_USER_NAME: "adal", ids.IDC_ACCOUNT_PASSWORD: "adapass12",
                  ids.IDC_ACCOUNT_PASSWORD_REPEAT: "adapass12"}
        for control, text in fields.items():
            self.driver.set_text(account, control, text)
        self.driver.combo_select(account, ids.IDC_ACCOUNT_COUNTRY, 1)
        self.driver.click(account, ids.IDC_ACCOUNT_AGREE)
        self.wait_for(lambda: self.driver.checked(account, ids.IDC_ACCOUNT_AGREE) == 1, "the terms ticked")
        self.driver.click(account, ids.IDC_ACCOUNT_SUBMIT)
        box = self.driver.message_box(30000)
        self.assertNotIn("in use", box["text"])
        self.driver.press(box["hwnd"], box["buttons"][0]["id"])
        self.assertEqual(len(self.account_requests("new")), 1)
        self.assertIn("ada@orvane.test", self.store.control("/__demo/state")["accounts"])
