"""The store side of the fault suite: the store script that the start-up calls (the purchases
request, which is the login check, and the catalogue) stalls, closes without a reply, answers
10 MB, random bytes or an HTML error page with status 500. Each case asserts the messages the
customer sees, that the program stays usable (or ends as the catalogue's error page says it
must), and that nothing was lost: the remembered login and the download folder in the
registry, and the files already downloaded."""

import random
import time
import unittest

import ids
from harness import DEMO_LOGIN, WineTestCase

NOTIFICATION_SEEN = {"tolstdnotifyid": "42"}
DOWNLOADS = r"C:\orvane-downloads"
SETTINGS = {**DEMO_LOGIN, **NOTIFICATION_SEEN, "FolderPath": DOWNLOADS}
STORE_SCRIPT = "/orvanepurchase1.asp"
BOUND = 18   # seconds: the transport's bound on a step of an exchange that makes no progress
MARGIN = 15

UNREACHABLE = ("The Orvane store could not be reached. Please check your Internet connection and try again. "
               "Your login information has been kept.")
NOT_LOGGED_IN = ("We could not log you into your Orvane account. Please select the Login option in the main "
                 "screen.")
EMPTY_STORE = ("There are no products in this store at the moment, so nothing can be listed. Please try again "
               "later.")
NO_PRODUCTS = ("There are currently no products configured for the selected store, or the store may be "
               "disabled.")
ERROR_PAGE = (b"<!DOCTYPE html>\r\n<html><head><title>500 Internal Server Error</title></head>"
              b"<body><h1>Internal Server Error</h1><p>The script failed.</p></body></html>\r\n")
# 10 MB of one line of text: no row or field separator, no "success", "Error" or "<!DOCTYPE".
TEN_MB = (b"The store is busy with a very long answer. " * 250000)[:10 * 1024 * 1024]
# Random bytes from a fixed seed, so that every run sees the same reply; it holds row and field
# separators, so the catalogue has products made of noise (none of which the listing rules show).
RANDOM_BYTES = random.Random(17).randbytes(65536)

# A product file downloaded earlier, with its record.
FILE_NAME = "NorthernIsles.pak"
FILE_BYTES = bytes(range(256)) * 64
RECORD = (b"orvaneproduct=Harbor Lights: Northern Isles\r\norvaneproductid=harbordlc1\r\n"
          b"filename=NorthernIsles.pak\r\ndate=Wed Jan 02 02:03:55 1980\r\nversion=1.0\r\n")


class StoreFaultTest(WineTestCase):
    def setUp(self):
        super().setUp()
        folder = self.prefix.path / "drive_c" / "orvane-downloads" / "OrvanePurchase" / "tolstd"
        folder.mkdir(parents=True)
        self.file = folder / FILE_NAME
        self.record = folder / (FILE_NAME + ".cfg")
        self.file.write_bytes(FILE_BYTES)
        self.record.write_bytes(RECORD)

    def canned(self, body, action, status=200):
        self.store.control(f"/__demo/canned?path={STORE_SCRIPT}&action={action}&status={status}", data=body)

    def run_fault(self, expected_boxes, held_steps=0, ends=False, nothing_listed=True):
        """Starts the program logged in, answers its boxes, and checks what the customer saw
        (nothing listed means nothing to buy or download either) and that nothing was lost."""
        main, boxes = self.start_and_answer(SETTINGS, timeout=held_steps * BOUND + MARGIN + 30)
        self.assertEqual([box["text"] for _, box in boxes], expected_boxes)
        if ends:
            self.assertIsNone(main)
            self.assertEqual(self.driver.call("wait-exit", 15000), 0)
        else:
            self.assertIsNotNone(main, "the program ended")
            self.screenshot(hwnd=main)
            if nothing_listed:
                self.assertEqual(self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"], 0)
                for control in (ids.IDC_ADD_TO_CART, ids.IDC_APPLY_COUPON, ids.IDC_DOWNLOAD,
                                ids.IDC_CANCEL_DOWNLOAD, ids.IDC_OPEN_FILE):
                    self.assertFalse(self.driver.enabled(main, control), control)
            self.driver.click(main, ids.IDC_EXIT)
            self.assertEqual(self.driver.wait_exit(15000), 0)
        for name, value in SETTINGS.items():
            self.assertEqual(self.driver.reg_get(name)["data"], value, name)
        self.assertEqual(self.file.read_bytes(), FILE_BYTES)
        self.assertEqual(self.record.read_bytes(), RECORD)

    def test_stall(self):
        self.store.control(f"/__demo/stall?listener=store-https&what=path&path={STORE_SCRIPT}")
        self.run_fault([UNREACHABLE], held_steps=2)

    def test_close_without_reply(self):
        self.store.control(f"/__demo/drop?listener=store-https&what=path&path={STORE_SCRIPT}")
        self.run_fault([UNREACHABLE])
        # Both requests reached the store and were cut off.
        bodies = [r["body"] for r in self.store.requests(path=STORE_SCRIPT, listener="store-https")]
        self.assertTrue(any(b.startswith("action=getpurchases") for b in bodies), bodies)
        self.assertTrue(any(b.startswith("action=catalog") for b in bodies), bodies)

    def test_reply_of_ten_megabytes(self):
        for action in ("getpurchases", "catalog"):
            self.canned(TEN_MB, action)
        self.run_fault([NOT_LOGGED_IN, EMPTY_STORE])

    def test_random_bytes(self):
        for action in ("getpurchases", "catalog"):
            self.canned(RANDOM_BYTES, action)
        self.run_fault([NOT_LOGGED_IN])

    def test_html_error_page_with_status_500(self):
        for action in ("getpurchases", "catalog"):
            self.canned(ERROR_PAGE, action, status=500)
        self.run_fault([NOT_LOGGED_IN, NO_PRODUCTS], ends=True)


if __name__ == "__main__":
    unittest.main()
