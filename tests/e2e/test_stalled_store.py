"""A store or picture server that accepts the connection and never answers: every store request
gives up after the transport's bound (15 seconds to connect or between the reply's bytes; 17 when
WinINet itself does not end a step, as for a TLS handshake under Wine) and fails as a network
failure, so the window comes up and can be used; a start-up pays the bound once, however many of
its requests are held, and pictures never hold the window.
Each wait below is the bound plus a margin for Wine; the measured seconds are printed."""

import time
import unittest

import ids
from harness import DEMO_LOGIN, DriverError, WineTestCase

BOUND = 18      # seconds: the transport's bound on a step of an exchange that makes no progress
MARGIN = 15     # seconds for Wine to start the program, and for the steps that are not held
NOTIFICATION_SEEN = {"tolstdnotifyid": "42"}
UNREACHABLE = ("The Orvane store could not be reached. Please check your Internet connection and try again. "
               "Your login information has been kept.")
STORE_SCRIPT = "/orvanepurchase1.asp"


class StalledStoreTest(WineTestCase):
    def stall(self, listener, what, path="", action="", after=None):
        query = f"/__demo/stall?listener={listener}&what={what}"
        if path:
            query += "&path=" + path
        if action:
            query += "&action=" + action
        if after is not None:
            query += f"&after={after}"
        self.store.control(query)

    def start(self, stalled_steps):
        """Starts logged in; the main window must be enabled within the bound for each held
        step plus the margin. Returns (main, boxes, seconds)."""
        started = time.monotonic()
        main, boxes = self.start_and_answer({**DEMO_LOGIN, **NOTIFICATION_SEEN},
                                            timeout=stalled_steps * BOUND + MARGIN)
        seconds = time.monotonic() - started
        print(f"\n    main window after {seconds:.1f}s", end=" ", flush=True)
        self.assertIsNotNone(main, "the program ended")
        return main, boxes, seconds

    def assert_usable(self, main):
        """The window answers and Exit ends the program."""
        self.screenshot(hwnd=main)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

    def held(self, listener, path_start):
        return [r for r in self.store.requests(listener=listener) if r["path"].startswith(path_start)]

    def test_stalled_purchases_request_says_the_store_could_not_be_reached(self):
        self.stall("store-https", "path", STORE_SCRIPT, "getpurchases")
        main, boxes, _ = self.start(1)
        self.assertEqual([box["text"] for _, box in boxes], [UNREACHABLE])
        self.assertLess(boxes[0][0], BOUND + MARGIN)
        # The login is kept, and the catalogue (not held) is listed.
        self.assertEqual(self.driver.reg_get("email")["data"], DEMO_LOGIN["email"])
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER), "You are not logged in.")
        rows = self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]
        self.assertIn("Skyfall Tactics", [row[0] for row in rows])
        self.assert_usable(main)

    def test_stalled_catalogue_request_gives_an_empty_store_window(self):
        self.stall("store-https", "path", STORE_SCRIPT, "catalog")
        main, boxes, _ = self.start(1)
        self.assertEqual([box["text"] for _, box in boxes], [UNREACHABLE])
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER), "Welcome Dana Morgan")
        self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"], 0)
        self.assertEqual(len([r for r in self.held("store-https", STORE_SCRIPT)
                              if r["body"].startswith("action=catalog")]), 1)
        self.assert_usable(main)

    def test_catalogue_reply_that_stops_halfway_lists_nothing_of_it(self):
        # The head and the first rows arrive, then nothing: a cut reply is no catalogue, so no
        # product of its first rows may be listed as if the store had none other.
        self.stall("store-https", "path", STORE_SCRIPT, "catalog", after=600)
        main, boxes, _ = self.start(1)
        self.assertEqual([box["text"] for _, box in boxes], [UNREACHABLE])
        self.assertEqual(self.driver.text(main, ids.IDC_LOGIN_HEADER), "Welcome Dana Morgan")
        self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"], 0)
        self.assert_usable(main)

    def test_secure_port_that_never_starts_tls(self):
        # Both the purchases and the catalogue request wait for a handshake that never comes.
        self.stall("store-https", "tls")
        main, boxes, _ = self.start(2)
        self.assertEqual([box["text"] for _, box in boxes], [UNREACHABLE])
        self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"], 0)
        self.assert_usable(main)

    def test_every_request_stalled_costs_one_bound(self):
        # The login check and the catalogue wait side by side: the store found unreachable once,
        # the start-up waits no more, and the pictures and the notification never hold it.
        self.stall("store-https", "all")
        self.stall("plain", "all")
        main, boxes, seconds = self.start(1)
        self.assertEqual([box["text"] for _, box in boxes], [UNREACHABLE])
        self.assertLess(seconds, BOUND + MARGIN)
        self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"], 0)
        self.assert_usable(main)

    def test_stalled_vendor_logo_at_start_up(self):
        self.stall("plain", "path", "/vendors/tolstd/logo_s.png")
        main, boxes, _ = self.start(1)
        self.assertEqual(boxes, [])
        self.assertEqual(len(self.held("plain", "/vendors/tolstd/logo_s.png")), 1)
        rows = self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]
        self.assertIn("* Skyfall Tactics", [row[0] for row in rows])
        self.assert_usable(main)

    def test_stalled_product_picture_on_selection(self):
        main, boxes, _ = self.start(0)
        self.assertEqual(boxes, [])
        rows = [row[0] for row in self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"]]
        row = rows.index("Harbor Lights")
        self.stall("plain", "path", "/vendors/tolstd/harbor/")
        self.driver.list_click(main, ids.IDC_PRODUCT_LIST, row)
        # The panel shows the product at once; its picture is fetched off the window's thread,
        # and the window answers while the picture server holds the request.
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == "Harbor Lights",
                      "the product in the panel", timeout=5)
        self.wait_for(lambda: self.held("plain", "/vendors/tolstd/harbor/"), "the picture request")
        for _ in range(3):
            self.assertFalse(self.driver.call("hung", main))
            self.assertLess(float(self.driver.call("ping", main)), 1000)
            time.sleep(2)
        self.assertEqual(len(self.held("plain", "/vendors/tolstd/harbor/")), 1)
        self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["selected"], [row])
        self.assert_usable(main)


if __name__ == "__main__":
    unittest.main()
