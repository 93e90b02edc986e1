"""What the program leaves for support, in the real program: the diagnostic log after a card
purchase and a download (one line per store exchange and per download attempt, with how each
ended, and no card digit, CCV, password or unmasked e-mail address in any file of the log's
folder), and a crash report from the program's own crash handler, which the next start (and only
that one) tells the customer about."""

import collections
import re
import unittest
import urllib.parse

import ids
from test_checkout import APPROVED, CARD, CheckoutTestCase

# A CCV that no number the log writes can contain: the log's numbers never start with a 0.
CCV = "0707"
PASSWORD = "emptypass"
EMAIL = "empty@orvane.test"
MASKED_EMAIL = "e***@orvane.test"
PURCHASE_SCRIPT = "/cgi-bin/orvaneprocess1.asp"
WENT_THROUGH = "The connection to the store was lost, but the store confirms your purchase. " + APPROVED
CRASH_CAPTION = "Program Closed Unexpectedly"
LINE = re.compile(r"^(?P<time>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z) \[(?P<thread>\d+)\] (?P<event>[a-z]+)(?P<rest>.*)$")
FIELD = re.compile(r' ([a-z]+)=("(?:[^"\\]|\\.)*"|\S*)')


def fields_of(rest):
    return {name: value[1:-1] if value.startswith('"') else value for name, value in FIELD.findall(rest)}


class DiagnosticLogTest(CheckoutTestCase):
    def log_folder(self):
        """The support folder in the prefix: %LOCALAPPDATA%\\OrvanePurchase\\Logs."""
        found = list(self.prefix.path.glob("drive_c/users/*/AppData/Local/OrvanePurchase/Logs"))
        self.assertEqual(len(found), 1, found)
        return found[0]

    def events(self, kind=None):
        """The log's lines as (event, {field: value}), oldest first, of every kept file."""
        folder = self.log_folder()
        out = []
        for name in ["OrvanePurchase.3.log", "OrvanePurchase.2.log", "OrvanePurchase.1.log", "OrvanePurchase.log"]:
            path = folder / name
            if not path.exists():
                continue
            text = path.read_bytes().decode("cp1252", "replace")
            self.assertTrue(text.endswith("\r\n"), name)
            for line in text.split("\r\n")[:-1]:
                m = LINE.match(line)
                self.assertIsNotNone(m, line)
                if kind is None or m["event"] == kind:
                    out.append((m["event"], fields_of(m["rest"])))
        return out

    def assert_no_secret_in_the_log_folder(self):
        """Every file of the folder, as 8-bit and as UTF-16 text."""
        files = [p for p in self.log_folder().iterdir() if p.is_file()]
        self.assertTrue(files)
        for path in files:
            data = path.read_bytes()
            for secret in (CARD, PASSWORD, EMAIL, "cardnum", "expdate", "ccv", "password="):
                for encoded in (secret.encode("latin-1"), secret.encode("utf-16-le")):
                    self.assertNotIn(encoded, data, f"{secret} in {path.name}")
            for text in (data.decode("latin-1"), data.decode("utf-16-le", "replace")):
                self.assertIsNone(re.search(r"(?<![0-9])" + CCV + r"(?![0-9])", text), path.name)
                self.assertIsNone(re.search(r"[0-9]{13}", text), path.name)

    def download_and_exit(self, main):
        d = self.driver
        self.select(main, "Palette Picker")
        d.click(main, ids.IDC_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Completed", "the download")
        self.wait_for(lambda: self.prefix.opened_files(), "the downloaded file opened")
        d.click(main, ids.IDC_EXIT)
        self.assertEqual(d.wait_exit(15000), 0)
        self.driver.close()
        self.prefix.wait_server()

    def test_a_card_purchase_and_a_download_leave_one_line_each_and_no_secret(self):
        main, passed = self.open_main_window(settings={"email": EMAIL, "password": "A1E63ED96D421475C2",
                                                       "tolstdnotifyid": "42", "FolderPath": r"C:\orvane-downloads"})
        self.assertEqual(passed, [])
        checkout = self.to_checkout(main)
        self.type_card(checkout, CCV)
        self.driver.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.answer(self.box("Information", APPROVED.format(order="A10100")))
        self.driver.wait_gone(checkout, 10000)
        self.wait_owned(main)
        self.download_and_exit(main)

        requests = self.store.log()
        # One exchange line per request the store (scripts, pictures, the notification) received:
        # the same script path and form key, answered with status 200.
        def key(body):
            pairs = urllib.parse.parse_qsl(body, keep_blank_values=True)
            return next((f"{k}={v}" for k, v in pairs if k in ("action", "mode")), "")
        received = collections.Counter((r["path"].split("?")[0], key(r["body"]))
                                       for r in requests if r["listener"] in ("store-https", "plain"))
        exchanges = self.events("exchange")
        logged = collections.Counter(
            (f["path"], next((f"{k}={f[k]}" for k in ("action", "mode") if k in f), "")) for _, f in exchanges)
        self.assertEqual(logged, received)
        for _, f in exchanges:
            self.assertEqual((f["outcome"], f["status"], f["sent"]), ("answered", "200", "yes"), f)
        self.assertIn(("/cgi-bin/orvaneprocess1.asp", "action=purchase"), logged)

        # One download line per request a mirror received.
        mirror_requests = [r for r in requests if r["listener"].startswith("mirror")]
        downloads = [f for _, f in self.events("download")]
        self.assertEqual(len(mirror_requests), 1)
        self.assertEqual(len(downloads), 1)
        port = self.session.ports["mirror1"]
        self.assertEqual({k: downloads[0][k] for k in ("product", "file", "mirror", "from", "bytes", "outcome")},
                         {"product": "palette", "file": "PalettePicker.zip", "mirror": f"localhost:{port}",
                          "from": "0", "bytes": "100", "outcome": "completed"})

        events = self.events()
        self.assertEqual(events[0][0], "start")
        self.assertEqual(events[0][1]["version"], "2.0.2.9")
        logins = [f for e, f in events if e == "login"]
        self.assertTrue(logins)
        self.assertEqual({(f["account"], f["result"]) for f in logins}, {(MASKED_EMAIL, "accepted")})
        boxes = [f for e, f in events if e == "box"]
        self.assertEqual([b["caption"] for b in boxes], ["Information"])
        self.assertTrue(boxes[0]["text"].startswith("Your purchase has been approved! Your order number is A10100."))
        self.assert_no_secret_in_the_log_folder()

    def test_a_lost_purchase_reply_and_a_mirror_down_are_logged_as_such(self):
        main, checkout = self.start()
        self.store.control(f"/__demo/drop?listener=store-https&what=path&path={PURCHASE_SCRIPT}&processed=1")
        self.type_card(checkout, CCV)
        self.driver.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.answer(self.box("Information", WENT_THROUGH.format(order="A10100")))
        self.driver.wait_gone(checkout, 10000)
        self.store.control("/__demo/drop?listener=store-https&what=off")
        self.wait_owned(main)
        self.store.control("/__demo/mirror?n=1&mode=down")
        self.download_and_exit(main)

        exchanges = [f for _, f in self.events("exchange")]
        purchase = [i for i, f in enumerate(exchanges) if f["path"] == PURCHASE_SCRIPT]
        self.assertEqual(len(purchase), 1, exchanges)
        lost = exchanges[purchase[0]]
        self.assertEqual((lost["action"], lost["sent"], lost["outcome"]), ("purchase", "yes", "no-answer"), lost)
        self.assertNotIn("status", lost)
        # The purchases list that confirmed it came after it.
        check = next(f for f in exchanges[purchase[0]:] if f.get("action") == "getpurchases")
        self.assertEqual((check["path"], check["outcome"]), ("/orvanepurchase1.asp", "answered"))

        downloads = [f for _, f in self.events("download")]
        self.assertEqual([(f["mirror"].split(":")[1], f["outcome"]) for f in downloads],
                         [(str(self.session.ports["mirror1"]), "failed"), (str(self.session.ports["mirror2"]), "completed")])
        self.assertIn("Error: ", downloads[0]["reason"])
        self.assert_no_secret_in_the_log_folder()

    def test_a_crash_leaves_a_minidump_and_the_next_start_says_so_once(self):
        # The Win32 test program sets up its diagnostics as the program does, then crashes.
        self.driver.launch("crash access", program=self.session.tool("crash_report_test.exe"))
        self.assertEqual(self.driver.wait_exit(60000), 0xC0000005)
        folder = self.log_folder()
        dump = folder / "OrvanePurchase-crash.dmp"
        self.assertEqual(dump.read_bytes()[:4], b"MDMP")
        crash = self.events("crash")
        self.assertEqual(len(crash), 1)
        self.assertEqual(crash[0][1]["what"], "access violation")

        settings = {"email": EMAIL, "password": "A1E63ED96D421475C2", "tolstdnotifyid": "42"}
        self.start_program("", settings)
        box = self.box(CRASH_CAPTION)
        self.assertIn("closed unexpectedly the last time it ran", box["text"])
        self.assertIn("\\OrvanePurchase\\Logs\\OrvanePurchase-crash.dmp", box["text"])
        self.screenshot(hwnd=box["hwnd"])
        self.answer(box)
        main = self.wait_main_window()
        self.wait_for(lambda: self.rows(main), "the product list")
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

        # The start after shows no such box, and the report is still there for support.
        main, passed = self.open_main_window(settings=settings)
        self.assertEqual(passed, [])
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)
        self.assertEqual(dump.read_bytes()[:4], b"MDMP")
        boxes = [f for _, f in self.events("box")]
        self.assertEqual([b["caption"] for b in boxes], [CRASH_CAPTION])


if __name__ == "__main__":
    unittest.main()
