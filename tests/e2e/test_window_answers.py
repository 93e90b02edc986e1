"""The window never freezes: while the store holds a coupon, an account view or the notification,
or trickles the catalogue a few bytes at a time, the main window paints and answers (Windows never
takes it for hung) and a click on Exit ends the program at once. Each case prints the slowest
answer of the window measured through the wait (a message sent with SendMessageTimeout)."""

import time
import unittest

import ids
from harness import DEMO_LOGIN
from test_cart import EMPTY_LOGIN, NOTIFICATION_SEEN, CartTestCase
from winconst import IDNO


class WindowAnswersTest(CartTestCase):
    def held(self, path):
        return [r for r in self.store.log() if r["path"].lower().startswith(path)]

    def watch(self, *windows, seconds=6):
        """The windows' answers through `seconds` of the wait: none is taken for hung and each
        answers a message within a second. Prints the slowest answer."""
        slowest = 0.0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for hwnd in windows:
                self.assertFalse(self.driver.call("hung", hwnd), hwnd)
                slowest = max(slowest, float(self.driver.call("ping", hwnd)))
            time.sleep(0.2)
        print(f"\n    slowest answer {slowest:.1f} ms", end=" ", flush=True)
        self.assertLess(slowest, 1000)

    def exit_at_once(self, main):
        """Exit ends the program within two seconds, the exchange still held."""
        self.screenshot(hwnd=main)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(2000), 0)

    def test_a_stalled_coupon(self):
        main = self.open_as(EMPTY_LOGIN)
        d = self.driver
        self.select(main, "Harbor Lights")
        self.store.control("/__demo/stall?listener=store-https&what=path&path=/orvanecoupon1.asp")
        d.click(main, ids.IDC_APPLY_COUPON)
        self.answer(self.box("Select Coupon Type"), IDNO)
        entry = d.wait_window("Enter a Coupon", 15000)
        d.call("chars", entry, ids.IDC_COUPON_CODE, "save10")
        self.wait_for(lambda: d.text(entry, ids.IDC_COUPON_PREVIEW) == "SAVE10", "the code typed")
        d.click(entry, ids.IDC_COUPON_SUBMIT)
        self.wait_for(lambda: self.held("/orvanecoupon1.asp"), "the coupon request held")
        self.watch(main)
        self.exit_at_once(main)

    def test_a_stalled_account_view(self):
        main = self.open_as(DEMO_LOGIN)
        self.store.control("/__demo/stall?listener=store-https&what=path&path=/orvaneaccount.asp")
        self.driver.click(main, ids.IDC_EDIT_ACCOUNT)
        self.wait_for(lambda: self.held("/orvaneaccount.asp"), "the account view held")
        self.watch(main)
        self.exit_at_once(main)

    def test_a_stalled_notification(self):
        self.store.control("/__demo/stall?listener=plain&what=path&path=/orvanepurchase1.asp")
        main, _ = self.open_main_window(settings=DEMO_LOGIN)
        self.wait_for(lambda: self.held("/orvanepurchase1.asp"), "the notification request held")
        self.watch(main)
        self.exit_at_once(main)

    def test_a_trickled_catalogue(self):
        # The catalogue a hundred bytes every three seconds: the window comes up at once for the
        # remembered login and answers throughout; its list waits for the catalogue.
        self.store.control("/__demo/trickle?listener=store-https&what=path&path=/orvanepurchase1.asp"
                           "&action=catalog&bytes=100&every=3")
        self.start_program(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN})
        main = self.driver.wait_window("Orvane Tamo-Agent for", 15000)
        self.wait_for(lambda: self.held("/orvanepurchase1.asp"), "the catalogue request")
        self.watch(main, seconds=8)
        self.assertFalse(self.driver.enabled(main, ids.IDC_PRODUCT_LIST), "the list waits for the catalogue")
        self.exit_at_once(main)


if __name__ == "__main__":
    unittest.main()
