"""Tests of the demo store. One server process is started for the module on free ports in a
temporary state folder; every test starts from reset switches, seed accounts and an empty log.

Run: python3 -m unittest discover -s tools/demo-store -v
"""

import gzip
import hashlib
import http.client
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import demo_store  # noqa: E402
import pngenc  # noqa: E402
import storefiles  # noqa: E402
import statedb  # noqa: E402
import storelogic  # noqa: E402
import tlsgen  # noqa: E402

SEED = json.loads((HERE / "seed.json").read_text(encoding="utf-8"))
VERSION = "&version=2.11&tamo=2"
VENDOR_PARAMS = "&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0"


class ServerProcess:
    def __init__(self, *extra_args, state_dir=None):
        self.extra_args = list(extra_args)
        self.state_dir = state_dir or tempfile.mkdtemp(prefix="demo-store-test-")
        self.proc = None

    def start(self):
        self.stderr = open(os.path.join(self.state_dir, "stderr.txt"), "w")
        self.proc = subprocess.Popen(
            [sys.executable, str(HERE / "demo_store.py"), "--state-dir", self.state_dir,
             "--https-port", "0", "--http-port", "0", "--mirror1-port", "0",
             "--mirror2-port", "0", *self.extra_args],
            stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        line = []
        reader = threading.Thread(target=lambda: line.append(self.proc.stdout.readline()))
        reader.start()
        reader.join(30)
        if not line or line[0].strip() != "demo-store ready":
            self.proc.kill()
            raise RuntimeError("demo store did not start: %r\n%s" % (
                line, Path(self.state_dir, "stderr.txt").read_text()))
        self.ports = json.loads(Path(self.state_dir, "ports.json").read_text())
        self.tls = ssl.create_default_context(cafile=os.path.join(self.state_dir, "ca.pem"))

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(10)
        self.proc.stdout.close()
        self.stderr.close()
        return code


SERVER = None


def setUpModule():
    global SERVER
    SERVER = ServerProcess()
    SERVER.start()


def tearDownModule():
    code = SERVER.stop()
    errors = Path(SERVER.state_dir, "stderr.txt").read_text()
    shutil.rmtree(SERVER.state_dir, ignore_errors=True)
    if code != 0:
        raise RuntimeError("demo store exited with %s on SIGTERM" % code)
    if "Traceback" in errors:
        raise RuntimeError("demo store reported an internal error:\n" + errors)


def request(listener, method, target, body=b"", headers=None, server=None, timeout=10):
    """(status, headers, body) of one exchange with a listener of the server."""
    server = server or SERVER
    port = server.ports[listener]
    if listener == "store-https":
        conn = http.client.HTTPSConnection("localhost", port, context=server.tls,
                                           timeout=timeout)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        sent = {"User-Agent": "Orvane 3/0"}
        if body or method == "POST":
            sent["Content-Type"] = "application/x-www-form-urlencoded"
        sent.update(headers or {})
        conn.request(method, target, body=body, headers=sent)
        response = conn.getresponse()
        return response.status, response.headers, response.read()
    finally:
        conn.close()


def store(path, body, secure=True):
    """A store script called the way the client calls it; the reply as text."""
    data = body.encode("cp1252") if isinstance(body, str) else body
    listener, method = ("store-https", "POST") if secure else ("plain", "GET")
    status, _, reply = request(listener, method, path, data)
    return reply.decode("cp1252")


def control(target, server=None):
    status, _, body = request("plain", "GET", target, server=server)
    return status, json.loads(body)


def log_entries():
    _, _, body = request("plain", "GET", "/__demo/log")
    return [json.loads(line) for line in body.decode("utf-8").splitlines() if line]


def catalogue_body(vendor="tolstd"):
    return "action=catalog&vendorid=" + vendor + VERSION + "&channel=0&productid="


def purchases_body(email, password):
    return ("action=getpurchases" + VERSION + "&email=" + email + "&password=" + password
            + "&vendorid=tolstd")


def catalogue_rows(reply):
    return [row.split("\x01") for row in reply.split("\x02")]


def copy_certificates(state):
    """The first server's certificates, so that another server starts without making its own."""
    for pattern in ("*.pem", "*.key", "*.der"):
        for path in Path(SERVER.state_dir).glob(pattern):
            shutil.copy(path, state)


def post_control(target, body, server=None):
    status, _, reply = request("plain", "POST", target, body, server=server)
    return status, json.loads(reply)


class StoreTestCase(unittest.TestCase):
    def setUp(self):
        control("/__demo/reset")
        request("plain", "POST", "/__demo/reset-log")


class TlsTest(StoreTestCase):
    def test_https_is_trusted_through_the_generated_authority_for_localhost(self):
        conn = http.client.HTTPSConnection("localhost", SERVER.ports["store-https"],
                                           context=SERVER.tls, timeout=10)
        conn.request("POST", "/orvaneterms.asp", body=b"")
        names = conn.sock.getpeercert()["subjectAltName"]
        self.assertEqual(conn.getresponse().status, 200)
        conn.close()
        self.assertIn(("DNS", "localhost"), names)
        ca_pem = Path(SERVER.state_dir, "ca.pem").read_text()
        self.assertEqual(Path(SERVER.state_dir, "ca.der").read_bytes(),
                         ssl.PEM_cert_to_DER_cert(ca_pem))

    def test_client_without_the_authority_refuses_the_certificate(self):
        conn = http.client.HTTPSConnection("localhost", SERVER.ports["store-https"],
                                           context=ssl.create_default_context(), timeout=10)
        with self.assertRaises(ssl.SSLCertVerificationError):
            conn.request("POST", "/orvaneterms.asp", body=b"")
        conn.close()

    def test_certificates_are_kept_across_starts(self):
        names = ("ca.pem", "ca.der", "server.pem", "server.key")
        before = {n: Path(SERVER.state_dir, n).read_bytes() for n in names}
        tlsgen.ensure_certificates(SERVER.state_dir)
        after = {n: Path(SERVER.state_dir, n).read_bytes() for n in names}
        self.assertEqual(before, after)


class CatalogueTest(StoreTestCase):
    def test_framing_is_the_same_on_https_and_plain(self):
        for secure in (True, False):
            with self.subTest(secure=secure):
                rows = catalogue_rows(store("/orvanepurchase1.asp", catalogue_body(), secure))
                self.assertEqual(rows[0][0], "productId")
                self.assertEqual({len(r) for r in rows}, {19})
                self.assertEqual([r[0] for r in rows[1:]],
                                 [p["productId"] for p in SEED["catalogue"]])
                harbor = next(r for r in rows if r[0] == "harbor")
                self.assertEqual((harbor[2], harbor[12], harbor[18]),
                                 ("10.00", "7.50", "10|bndl-harbordlc"))

    def test_text_is_sent_in_the_windows_code_page(self):
        _, _, reply = request("store-https", "POST", "/orvanepurchase1.asp",
                              catalogue_body().encode())
        self.assertIn(b"\x01Caf\xe9 Tycoon\x01", reply)

    def test_store_switch_changes_the_catalogue_answer(self):
        cases = [("doctype", lambda r: r.startswith("<!DOCTYPE")),
                 ("errversion", lambda r: r == "err:version"),
                 ("empty", lambda r: r == ""),
                 ("refused", lambda r: r.startswith("Error:1")),
                 ("ok", lambda r: len(catalogue_rows(r)) == len(SEED["catalogue"]) + 1)]
        for mode, check in cases:
            with self.subTest(mode=mode):
                status, state = control("/__demo/store?mode=" + mode)
                self.assertEqual((status, state["mode"]), (200, mode))
                reply = store("/orvanepurchase1.asp", catalogue_body())
                self.assertTrue(check(reply), repr(reply[:80]))

    def test_unknown_switch_value_is_rejected(self):
        for target in ("/__demo/store?mode=maybe", "/__demo/store?catalog=huge",
                       "/__demo/store?paypal=sometimes"):
            with self.subTest(target=target):
                self.assertEqual(control(target)[0], 400)

    def test_other_vendor_is_refused(self):
        self.assertTrue(store("/orvanepurchase1.asp", catalogue_body("other1")).startswith("Error:1"))

    def test_large_catalogue_and_its_pictures(self):
        control("/__demo/store?catalog=big&n=1000")
        rows = catalogue_rows(store("/orvanepurchase1.asp", catalogue_body()))
        self.assertEqual(len(rows), 1001)
        self.assertEqual({len(r) for r in rows}, {19})
        self.assertEqual(len({r[0] for r in rows[1:]}), 1000)
        for pid, status in (("gen00001", 200), ("gen01000", 200), ("gen01001", 404)):
            with self.subTest(pid=pid):
                got, _, _ = request("plain", "GET", "/vendors/tolstd/%s/product_main.jpg" % pid)
                self.assertEqual(got, status)
        control("/__demo/store?catalog=seed")
        self.assertEqual(request("plain", "GET", "/vendors/tolstd/gen00001/product_main.jpg")[0],
                         404)

    def test_generated_catalogue_spreads_its_categories_as_asked(self):
        for query, categories in (("", 10), ("&categories=batch", 10), ("&categories=each", 30),
                                  ("&purchases=all", 10)):
            with self.subTest(query=query):
                status, state = control("/__demo/store?catalog=big&n=30" + query)
                self.assertEqual(status, 200)
                rows = catalogue_rows(store("/orvanepurchase1.asp", catalogue_body()))[1:]
                self.assertEqual(len(rows), 30)
                firsts = [r[6].split(",")[0] for r in rows]
                self.assertEqual(len(set(firsts)), categories)
                # Left out, an option goes back to its default.
                self.assertEqual((state["categories"], state["purchases"]),
                                 ("each" if "each" in query else "batch",
                                  "all" if "all" in query else "none"))
        self.assertEqual(firsts[:2], ["Batch 02", "Batch 03"])

    def test_generated_catalogue_in_the_seeds_words(self):
        seed_words = {w for p in SEED["catalogue"]
                      for w in (p.get("description", "") + " " + p.get("summary", "")).split()}
        replies = {}
        for texts in ("generated", "seed"):
            status, state = control("/__demo/store?catalog=big&n=2000&purchases=all&texts=" + texts)
            self.assertEqual((status, state["texts"]), (200, texts))
            replies[texts] = request("store-https", "POST", "/orvanepurchase1.asp",
                                     catalogue_body().encode())[2]
        rows = catalogue_rows(replies["seed"].decode("cp1252"))[1:]
        generated = catalogue_rows(replies["generated"].decode("cp1252"))[1:]
        self.assertEqual(len(rows), 2000)
        # Ids, prices and categories are the generated catalogue's; names and texts the seed's.
        self.assertEqual([(r[0], r[2], r[6]) for r in rows], [(r[0], r[2], r[6]) for r in generated])
        names = [p["name"] for p in SEED["catalogue"]]
        self.assertEqual(rows[0][1], names[0] + " 00001")
        self.assertEqual(rows[len(names)][1], names[0] + " %05d" % (len(names) + 1))
        for row in rows[:50]:
            self.assertLessEqual(set((row[4] + " " + row[5]).split()), seed_words)
        self.assertNotEqual(rows[0][4], rows[len(names)][4], "the words come in another order")
        # A real catalogue's prose shrinks a few times, not as the generated one does.
        ratio = {t: len(r) / len(gzip.compress(r)) for t, r in replies.items()}
        self.assertLess(ratio["seed"], 6)
        self.assertGreater(ratio["generated"], 10)
        # The purchases of an owner name the products as the catalogue does.
        purchases = store("/orvanepurchase1.asp", purchases_body("demo@orvane.test", "demopass1"))
        owned = {r[1:].split("*")[0]: r[1:].split("*")[1] for r in purchases.split("|")[1:]}
        self.assertEqual(owned["gen00002"], rows[1][1])
        self.assertEqual(control("/__demo/store?catalog=big&n=10")[1]["texts"], "generated")

    def test_generated_catalogue_options_are_checked(self):
        for query in ("catalog=big&categories=some", "catalog=big&purchases=maybe",
                      "catalog=big&texts=prose", "texts=seed",
                      "categories=each", "catalog=seed&purchases=all"):
            with self.subTest(query=query):
                self.assertEqual(control("/__demo/store?" + query)[0], 400)
        self.assertEqual(control("/__demo/state")[1]["store"]["catalog"], "seed")

    def test_seed_catalogue_covers_the_client_rules(self):
        rows = catalogue_rows(store("/orvanepurchase1.asp", catalogue_body()))[1:]
        by_id = {r[0]: r for r in rows}

        def num(text):
            try:
                return float(text)
            except ValueError:
                return None

        keywords = {"beta", "free", "legacy"}
        for r in rows:
            self.assertLessEqual(len(r[0]), 16, r[0])
            self.assertEqual(len(r[14]), 2, r[0])
            self.assertTrue(r[5], "every product has a summary: " + r[0])
            self.assertTrue(r[2] in keywords or num(r[2]) is not None, r[0])
        # One price is deliberately longer than the 6 characters of the client's price field.
        self.assertEqual([(r[0], r[2]) for r in rows if r[2] not in keywords and len(r[2]) > 6],
                         [("studiopro", "1499.99")])
        self.assertTrue(any(num(r[12]) is not None and num(r[12]) < num(r[2]) for r in rows))
        self.assertTrue(any(num(r[12]) is not None and num(r[12]) > num(r[2]) for r in rows))
        self.assertEqual(keywords, {r[2] for r in rows} & keywords)
        self.assertTrue(any(r[7] != "No" for r in rows))
        offers = [r[18].split("|") for r in rows if r[18] and not r[0].startswith("bndl-")]
        self.assertIn("5", [percent for percent, _ in offers])
        self.assertTrue(any(float(p) > 5 and target.startswith("bndl-") and target in by_id
                            for p, target in offers))
        bundles = [r for r in rows if r[0].startswith("bndl-")]
        self.assertTrue(bundles)
        member_prices = set()
        for bundle in bundles:
            percent, members = bundle[18].split("|")
            self.assertGreater(int(percent), 0)
            for member in members.split(","):
                self.assertIn(member, by_id)
            member_prices.add((percent, tuple(sorted(by_id[m][2] for m in members.split(",")))))
        self.assertIn(("20", ("10.00", "5.99")), member_prices)
        firsts = {r[6].split(",")[0] for r in rows}
        self.assertTrue(any(len(r[6].split(",")) > 1 and r[6].split(",")[1] != r[6].split(",")[0]
                            and r[6].split(",")[1] in firsts for r in rows))
        self.assertTrue(any(len(r[1]) > 100 for r in rows))
        self.assertTrue(any(len(r[5]) > 200 for r in rows))
        self.assertTrue(any(r[16].startswith("http://localhost:%d/support/" % SERVER.ports["plain"])
                            for r in rows))
        self.assertTrue(any(r[16] and not r[16].startswith("http") for r in rows))


class PurchasesTest(StoreTestCase):
    def test_reply_for_each_kind_of_login(self):
        cases = [
            ("demo@orvane.test", "demopass1",
             lambda r: r.split("|")[0] == "success*Dana Morgan*10452*0.0825*1"),
            ("new@orvane.test", "newpass12",
             lambda r: r.split("|")[0] == "success*Nico Evans*10458*0.1300*0"
             and len(r.split("|")) == 2),
            ("empty@orvane.test", "emptypass",
             lambda r: r == "Error: 2*Erin Blake*10460*0.0700*1"),
            ("demo@orvane.test", "wrongpass1", lambda r: r.startswith("Error:1")),
            ("nobody@orvane.test", "demopass1", lambda r: r.startswith("Error:1")),
            ("DEMO@orvane.test", "demopass1", lambda r: r.startswith("success*")),
            ("busy@orvane.test", "busypass1",
             lambda r: r != "" and not r.startswith(("success", "Error:"))),
        ]
        for email, password, check in cases:
            with self.subTest(email=email, password=password):
                reply = store("/orvanepurchase1.asp", purchases_body(email, password))
                self.assertTrue(check(reply), repr(reply[:120]))

    def test_purchase_rows_of_the_demo_account(self):
        reply = store("/orvanepurchase1.asp", purchases_body("demo@orvane.test", "demopass1"))
        rows = reply.split("|")[1:]
        self.assertEqual(len(rows), len(SEED["accounts"][0]["purchases"]))
        records = []
        for row in rows:
            self.assertEqual(row[0], "\n")
            record = row[1:]
            self.assertLessEqual(len(record), 199, record)
            fields = record.split("*")
            self.assertEqual(len(fields), 14, record)
            records.append(fields)
        by_id = {f[0]: f for f in records}
        self.assertEqual(by_id["SkyFall"][2:5], ["SkyfallSetup.exe", "2.1", "1048576"])
        self.assertEqual(by_id["terrain"][2],
                         "Setup.exe:1048576/Manual.pdf:204800/Extras.zip:3145728")
        self.assertEqual(by_id["diskmint"][2], "VOUCHER")
        self.assertEqual(by_id["atlasworld"][4], str(300 * 1024 * 1024))
        self.assertEqual((by_id["terrain"][11], by_id["terrain"][13]), ("39.99", "A10002"))
        self.assertTrue({"nebula", "chronicle", "screensaver"} <= set(by_id))

    def test_demo_account_owns_the_generated_catalogue_with_purchases_all(self):
        seed_rows = len(SEED["accounts"][0]["purchases"])
        for query, generated in (("", 0), ("&purchases=all", 50),
                                 ("&categories=each&purchases=all", 50)):
            with self.subTest(query=query):
                control("/__demo/store?catalog=big&n=50" + query)
                reply = store("/orvanepurchase1.asp",
                              purchases_body("demo@orvane.test", "demopass1"))
                self.assertTrue(reply.startswith("success*Dana Morgan*"), reply[:40])
                rows = [r[1:].split("*") for r in reply.split("|")[1:]]
                self.assertEqual(len(rows), seed_rows + generated)
                self.assertEqual({len(r) for r in rows}, {14})
                ids = [r[0] for r in rows[seed_rows:]]
                self.assertEqual(ids, ["gen%05d" % i for i in range(1, generated + 1)])
                # The other accounts own no more than before.
                self.assertEqual(store("/orvanepurchase1.asp",
                                       purchases_body("empty@orvane.test", "emptypass")),
                                 "Error: 2*Erin Blake*10460*0.0700*1")
        catalogue = {r[0]: r for r in catalogue_rows(store("/orvanepurchase1.asp",
                                                           catalogue_body()))[1:]}
        first = rows[seed_rows]
        self.assertEqual(first[:5], ["gen00001", catalogue["gen00001"][1], "gen00001.zip", "1.0",
                                     "1048576"])
        self.assertEqual(first[11], catalogue["gen00001"][2])

    def test_products_sharing_a_title_are_told_apart_by_id(self):
        rows = catalogue_rows(store("/orvanepurchase1.asp", catalogue_body()))[1:]
        self.assertEqual([(r[0], r[2]) for r in rows if r[1] == "Pixel Studio"],
                         [("pixel", "14.99"), ("pixel2", "0.01")])
        self.assertIn("Sword & Sorcery", [r[1] for r in rows])
        reply = store("/orvanepurchase1.asp", purchases_body("demo@orvane.test", "demopass1"))
        owned = [r[1:].split("*")[0] for r in reply.split("|")[1:]]
        self.assertIn("pixel", owned)
        self.assertNotIn("pixel2", owned)
        getfile = ("vid=tolstd&vpwd=m2qd8v61&login=demo@orvane.test&password=demopass1&pid=%s"
                   + VERSION)
        self.assertEqual(store("/orvanegetfile.asp", getfile % "pixel"),
                         "ok|pixel|PixelStudio.zip|262144|pixel-zip")
        self.assertTrue(store("/orvanegetfile.asp", getfile % "pixel2").startswith("Error: "))

    def test_available_version_can_be_raised(self):
        status, _ = control("/__demo/version?pid=skyfall&v=2.2")
        self.assertEqual(status, 200)
        reply = store("/orvanepurchase1.asp", purchases_body("demo@orvane.test", "demopass1"))
        skyfall = next(r[1:].split("*") for r in reply.split("|")[1:] if r[1:].startswith("SkyFall"))
        self.assertEqual(skyfall[3], "2.2")


def escape_form_bytes(text):
    """The text with only "%", "&", "+", "=" and control bytes percent-encoded."""
    return "".join("%%%02X" % ord(c) if c in "%&+=" or ord(c) < 0x20 or ord(c) == 0x7F else c
                   for c in text)


class FormDecodingTest(StoreTestCase):
    def test_forms_are_decoded_like_a_standard_parser(self):
        cases = [  # (query, body, key, value)
            ("", b"a=x+y%26z", "a", "x y&z"),
            ("", b"a=caf%e9", "a", "caf\xe9"),
            ("", b"a=1&a=2", "a", "1"),
            ("a=query", b"a=body", "a", "body"),
            ("b=query", b"a=body", "b", "query"),
            ("", b"a=&b=2", "a", ""),
            ("", b"a=p&ss%word1", "a", "p"),
            ("", b"a=%zz%", "a", "%zz%"),
            ("", b"e=%80", "e", "\u20ac"),  # Windows-1252 byte 0x80
        ]
        for query, body, key, value in cases:
            with self.subTest(query=query, body=body):
                self.assertEqual(storelogic.Form(query, body).get(key, None), value)

    def test_login_with_form_characters_must_be_percent_encoded(self):
        email, password = "dana+store@orvane.test", "p&ss%word1"
        encoded = (escape_form_bytes(email), escape_form_bytes(password))
        self.assertEqual(encoded, ("dana%2Bstore@orvane.test", "p%26ss%25word1"))
        getfile = ("vid=tolstd&vpwd=m2qd8v61&login=%s&password=%s&pid=quicknote" + VERSION)
        cases = [("raw", (email, password), False), ("encoded", encoded, True)]
        for name, (e, p), accepted in cases:
            with self.subTest(name):
                reply = store("/orvanepurchase1.asp", purchases_body(e, p))
                if accepted:
                    self.assertEqual(reply.split("|")[0], "success*Dana Reyes*10462*0.0825*1")
                    self.assertEqual(store("/orvanegetfile.asp", getfile % (e, p)),
                                     "ok|quicknote|QuickNote.zip|131072|quicknote-zip")
                else:
                    self.assertTrue(reply.startswith("Error:1"), reply)
                    self.assertTrue(store("/orvanegetfile.asp", getfile % (e, p))
                                    .startswith("Error:"))

    def test_names_in_the_product_list_are_decoded_once(self):
        item = "harbor|Harbor+Lights+100%25|7.50|bndl-harbordlc|0.53|tolstd|Tollan+Studios|US*"
        self.assertEqual(CheckoutTest.buy_items([item], "$8.03"), "approved|A10100")
        order = control("/__demo/state")[1]["orders"][0]
        self.assertEqual((order["items"][0]["name"], order["items"][0]["vendorName"]),
                         ("Harbor Lights 100%", "Tollan Studios"))


class GetFileTest(StoreTestCase):
    def getfile(self, pid, password="demopass1", vpwd="m2qd8v61"):
        return store("/orvanegetfile.asp", "vid=tolstd&vpwd=%s&login=demo@orvane.test&password=%s"
                     "&pid=%s%s" % (vpwd, password, pid, VERSION))

    def test_file_ids_of_owned_products(self):
        cases = [("SkyFall", "SkyfallSetup.exe", 1048576, "sky-setup"),
                 ("skyfall", "SkyfallSetup.exe", 1048576, "sky-setup"),
                 ("terrain:0", "Setup.exe", 1048576, "terrain-setup"),
                 ("terrain:2", "Extras.zip", 3145728, "terrain-extras"),
                 ("palette", "PalettePicker.zip", 100, "palette-zip")]
        for pid, name, size, file_id in cases:
            with self.subTest(pid=pid):
                reply = self.getfile(pid)
                self.assertEqual(reply.split("|"), ["ok", pid, name, str(size), file_id])
                if size < 4 << 20:
                    status, headers, body = request("mirror1", "GET",
                                                    "/sendfile.php?id=" + file_id)
                    self.assertEqual((status, len(body)), (200, size))

    def test_refusals_are_one_field(self):
        cases = [("terrain", {}), ("terrain:3", {}), ("terrain:x", {}), ("diskmint", {}),
                 ("harbor", {}), ("nothing", {}), ("skyfall", {"password": "wrongpass1"}),
                 ("skyfall", {"vpwd": "00000000"})]
        for pid, extra in cases:
            with self.subTest(pid=pid, **extra):
                reply = self.getfile(pid, **extra)
                self.assertTrue(reply.startswith("Error:"), reply)
                self.assertNotIn("|", reply)


def expected(file_id, first, last):
    return storefiles.expected_bytes(file_id, first, last - first + 1)


class MirrorTest(StoreTestCase):
    def set_mirror(self, n, mode, arg=None):
        target = "/__demo/mirror?n=%d&mode=%s" % (n, mode)
        if arg is not None:
            target += "&arg=%s" % arg
        status, state = control(target)
        self.assertEqual(status, 200, state)

    def test_whole_file_carries_content_range(self):
        status, headers, body = request("mirror1", "GET", "/sendfile.php?id=palette-zip")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Length"], "100")
        self.assertEqual(headers["Content-Range"], "bytes 0-99/100")
        self.assertEqual(body, expected("palette-zip", 0, 99))

    def test_ranges(self):
        big = 1048576
        cases = [("palette-zip", "bytes=0-", 206, "bytes 0-99/100", (0, 99)),
                 ("palette-zip", "bytes=40-", 206, "bytes 40-99/100", (40, 99)),
                 ("palette-zip", "bytes=99-", 206, "bytes 99-99/100", (99, 99)),
                 ("palette-zip", "bytes=10-19", 206, "bytes 10-19/100", (10, 19)),
                 ("palette-zip", "bytes=100-", 416, "bytes */100", None),
                 ("sky-setup", "bytes=700000-", 206, "bytes 700000-1048575/1048576",
                  (700000, big - 1))]
        for file_id, header, status, content_range, span in cases:
            with self.subTest(file_id=file_id, range=header):
                got, headers, body = request("mirror2", "GET", "/sendfile.php?id=" + file_id,
                                             headers={"Range": header})
                self.assertEqual(got, status)
                self.assertEqual(headers["Content-Range"], content_range)
                if span:
                    self.assertEqual(headers["Content-Length"], str(span[1] - span[0] + 1))
                    self.assertEqual(body, expected(file_id, *span))

    def test_unknown_file_or_path_is_404(self):
        for target in ("/sendfile.php?id=nosuchfile", "/sendfile.php?id=", "/sendfile.php",
                       "/download.php?id=palette-zip"):
            with self.subTest(target=target):
                self.assertEqual(request("mirror1", "GET", target)[0], 404)

    def test_down_drops_the_connection_without_a_reply(self):
        self.set_mirror(1, "down")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionResetError,
                                BrokenPipeError)):
            request("mirror1", "GET", "/sendfile.php?id=palette-zip", timeout=5)
        self.assertEqual(request("mirror2", "GET", "/sendfile.php?id=palette-zip")[0], 200)
        faults = [e.get("fault") for e in log_entries() if e["listener"] == "mirror1"]
        self.assertEqual(faults, ["down"])

    def test_down_1_refuses_connections_until_switched_back(self):
        for restore in ("/__demo/mirror?n=2&mode=ok", "/__demo/reset"):
            with self.subTest(restore=restore):
                self.set_mirror(2, "down", 1)
                with self.assertRaises(ConnectionRefusedError):
                    request("mirror2", "GET", "/sendfile.php?id=palette-zip", timeout=5)
                self.assertEqual(request("mirror1", "GET", "/sendfile.php?id=palette-zip")[0], 200)
                control(restore)
                status, _, body = request("mirror2", "GET", "/sendfile.php?id=palette-zip")
                self.assertEqual((status, len(body)), (200, 100))

    def test_error_pages(self):
        for status in (404, 500, 503):
            with self.subTest(status=status):
                self.set_mirror(2, "error", status)
                got, _, body = request("mirror2", "GET", "/sendfile.php?id=palette-zip",
                                       headers={"Range": "bytes=0-"})
                self.assertEqual(got, status)
                self.assertTrue(body.startswith(b"<!DOCTYPE html>"))

    def test_cut_sends_full_headers_then_stops(self):
        self.set_mirror(1, "cut", 1000)
        conn = http.client.HTTPConnection("127.0.0.1", SERVER.ports["mirror1"], timeout=10)
        conn.request("GET", "/sendfile.php?id=sky-setup", headers={"Range": "bytes=100-"})
        response = conn.getresponse()
        self.assertEqual(response.status, 206)
        self.assertEqual(response.headers["Content-Length"], str(1048576 - 100))
        self.assertEqual(response.headers["Content-Range"], "bytes 100-1048575/1048576")
        with self.assertRaises(http.client.IncompleteRead) as caught:
            response.read()
        conn.close()
        self.assertEqual(caught.exception.partial, expected("sky-setup", 100, 1099))

    def test_norange_ignores_the_range_header(self):
        self.set_mirror(2, "norange")
        status, headers, body = request("mirror2", "GET", "/sendfile.php?id=palette-zip",
                                        headers={"Range": "bytes=40-"})
        self.assertEqual(status, 200)
        self.assertNotIn("Content-Range", headers)
        self.assertEqual(body, expected("palette-zip", 0, 99))

    def test_badrange_reports_a_wrong_total(self):
        for arg, content_range in ((0, "bytes 40-99/1100"), (1, "bytes 40-99/*"),
                                   (2, "bytes garbage")):
            with self.subTest(arg=arg):
                self.set_mirror(1, "badrange", arg)
                status, headers, body = request("mirror1", "GET", "/sendfile.php?id=palette-zip",
                                                headers={"Range": "bytes=40-"})
                self.assertEqual((status, headers["Content-Range"]), (206, content_range))
                self.assertEqual(body, expected("palette-zip", 40, 99))

    def test_slow_drips_at_the_given_rate(self):
        self.set_mirror(2, "slow", 20000)
        started = time.monotonic()
        status, _, body = request("mirror2", "GET", "/sendfile.php?id=sky-setup",
                                  headers={"Range": "bytes=0-5999"})
        elapsed = time.monotonic() - started
        self.assertEqual((status, body), (206, expected("sky-setup", 0, 5999)))
        # 6000 bytes at 20000 bytes per second cannot arrive in less than about 0.25 s.
        self.assertGreaterEqual(elapsed, 0.2)

    def raw_get(self, n, target, range_header=None, timeout=5.0):
        """Everything the mirror sends for one GET until it closes (or `timeout` passes with
        nothing new): (head, body, closed)."""
        sock = connect(self, "mirror%d" % n, timeout=timeout)
        extra = "Range: %s\r\n" % range_header if range_header else ""
        sock.sendall(("GET %s HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n%s\r\n"
                      % (target, extra)).encode())
        data, closed = b"", False
        while True:
            try:
                piece = sock.recv(65536)
            except socket.timeout:
                break
            if not piece:
                closed = True
                break
            data += piece
        head, _, body = data.partition(b"\r\n\r\n")
        return head.decode("latin-1"), body, closed

    def test_slowafter_sends_n_bytes_then_drips(self):
        self.set_mirror(1, "slowafter", "2000:2000")
        started = time.monotonic()
        status, _, body = request("mirror1", "GET", "/sendfile.php?id=sky-setup",
                                  headers={"Range": "bytes=100-3099"})
        elapsed = time.monotonic() - started
        self.assertEqual((status, body), (206, expected("sky-setup", 100, 3099)))
        # The last 1000 bytes at 2000 bytes per second take about half a second.
        self.assertGreaterEqual(elapsed, 0.4)
        self.assertEqual([e.get("fault") for e in log_entries()], ["slowafter:2000:2000"])
        self.assertEqual(control("/__demo/state")[1]["mirrors"]["1"],
                         {"mode": "slowafter", "arg": [2000, 2000]})

    def test_stallafter_holds_the_connection_after_n_bytes(self):
        self.set_mirror(2, "stallafter", 1000)
        head, body, closed = self.raw_get(2, "/sendfile.php?id=sky-setup", "bytes=10-",
                                          timeout=1.0)
        self.assertFalse(closed)
        self.assertIn("Content-Length: %d" % (1048576 - 10), head)
        self.assertEqual(body, expected("sky-setup", 10, 1009))

    def test_stallafter_connection_closes_when_the_switch_changes(self):
        self.set_mirror(2, "stallafter", 10)
        sock = connect(self, "mirror2", timeout=1.0)
        sock.sendall(b"GET /sendfile.php?id=palette-zip HTTP/1.1\r\nHost: x\r\n\r\n")
        got = b""
        while not got.endswith(expected("palette-zip", 0, 9)):
            got += sock.recv(1000)
        self.set_mirror(2, "ok")
        sock.settimeout(5)
        self.assertEqual(sock.recv(1000), b"")

    def test_broken_responses(self):
        size = 1048576
        cases = [  # (mode, arg, check of (head, body, closed))
            ("status", 416, lambda h, b, c: h.startswith("HTTP/1.1 416")
             and "Content-Range: bytes */%d" % size in h and b == b""),
            ("longbody", None, lambda h, b, c: "Content-Length: 1000" in h and c
             and b == expected("sky-setup", 0, 999 + 4096)),
            ("random", None, lambda h, b, c: c and not h.startswith("HTTP/")
             and len(h) + len(b) > 0),
        ]
        for mode, arg, check in cases:
            with self.subTest(mode=mode):
                self.set_mirror(1, mode, arg)
                head, body, closed = self.raw_get(1, "/sendfile.php?id=sky-setup", "bytes=0-999")
                self.assertTrue(check(head, body, closed), (head[:200], body[:40], closed))

    def test_changed_serves_another_file_of_the_same_size(self):
        self.set_mirror(2, "changed")
        first = request("mirror1", "GET", "/sendfile.php?id=palette-zip")
        second = request("mirror2", "GET", "/sendfile.php?id=palette-zip")
        self.assertEqual((first[0], second[0]), (200, 200))
        self.assertEqual(first[1]["Content-Length"], second[1]["Content-Length"])
        self.assertEqual(len(second[2]), 100)
        self.assertNotEqual(first[2], second[2])
        resumed = request("mirror2", "GET", "/sendfile.php?id=palette-zip",
                          headers={"Range": "bytes=40-"})
        self.assertEqual(resumed[2], second[2][40:])

    def test_replies_carry_the_files_validators(self):
        # Both mirrors serve one file with one ETag and Last-Modified; another file (the
        # "changed" mirror's) has its own.
        self.set_mirror(2, "changed")
        one = request("mirror1", "GET", "/sendfile.php?id=palette-zip",
                      headers={"Range": "bytes=40-"})[1]
        again = request("mirror1", "GET", "/sendfile.php?id=palette-zip")[1]
        changed = request("mirror2", "GET", "/sendfile.php?id=palette-zip")[1]
        self.assertRegex(one["ETag"], r'^"[0-9a-f]{16}"$')
        self.assertEqual(one["Last-Modified"], "Mon, 01 Jan 2024 00:00:00 GMT")
        self.assertEqual((again["ETag"], again["Last-Modified"]), (one["ETag"], one["Last-Modified"]))
        self.assertNotEqual(changed["ETag"], one["ETag"])
        self.assertNotEqual(changed["Last-Modified"], one["Last-Modified"])
        files = control("/__demo/files")[1]["palette-zip"]
        self.assertEqual((files["etag"], files["lastModified"]), (one["ETag"], one["Last-Modified"]))

    def test_a_new_release_changes_the_file_its_validators_and_its_size_at_the_store(self):
        getfile = ("vid=tolstd&vpwd=m2qd8v61&login=demo@orvane.test&password=demopass1&pid=palette"
                   + VERSION)

        def served():
            return request("mirror1", "GET", "/sendfile.php?id=palette-zip")

        def store_size():
            reply = store("/orvanepurchase1.asp", purchases_body("demo@orvane.test", "demopass1"))
            row = next(r[1:].split("*") for r in reply.split("|")[1:] if r[1:].startswith("palette*"))
            return row[4], store("/orvanegetfile.asp", getfile).split("|")[3]

        _, seed_headers, seed_body = served()
        for size, release in ((None, "release1"), (150, "release2")):
            with self.subTest(size=size):
                status, state = control("/__demo/release?id=palette-zip"
                                        + ("&size=%d" % size if size else ""))
                self.assertEqual(status, 200, state)
                self.assertEqual(state["release"], release)
                length = size or 100
                got, headers, body = served()
                self.assertEqual((got, len(body)), (200, length))
                self.assertEqual(body, storefiles.expected_bytes("palette-zip:" + release, 0, length))
                self.assertNotEqual(headers["ETag"], seed_headers["ETag"])
                self.assertNotEqual(headers["Last-Modified"], seed_headers["Last-Modified"])
                self.assertEqual(store_size(), (str(length), str(length)))
                resumed = request("mirror2", "GET", "/sendfile.php?id=palette-zip",
                                  headers={"Range": "bytes=40-"})
                self.assertEqual(resumed[1]["Content-Range"], "bytes 40-%d/%d" % (length - 1, length))
                self.assertEqual(resumed[2], body[40:])
        control("/__demo/reset")
        got, headers, body = served()
        self.assertEqual((body, headers["ETag"]), (seed_body, seed_headers["ETag"]))
        self.assertEqual(store_size(), ("100", "100"))
        for bad in ("id=nothing", "id=palette-zip&size=-1", "id=palette-zip&size=x"):
            with self.subTest(bad=bad):
                self.assertEqual(control("/__demo/release?" + bad)[0], 400)

    def test_served_counts_the_body_bytes_of_every_mirror_reply(self):
        request("mirror1", "GET", "/sendfile.php?id=palette-zip", headers={"Range": "bytes=40-"})
        self.set_mirror(2, "cut", 1000)
        with self.assertRaises(http.client.IncompleteRead):
            request("mirror2", "GET", "/sendfile.php?id=sky-setup", headers={"Range": "bytes=100-"})
        request("mirror1", "GET", "/sendfile.php?id=palette-zip", headers={"Range": "bytes=100-"})
        self.assertEqual(control("/__demo/served")[1], [
            {"listener": "mirror1", "path": "/sendfile.php?id=palette-zip", "range": "bytes=40-",
             "status": 206, "bytes": 60},
            {"listener": "mirror2", "path": "/sendfile.php?id=sky-setup", "range": "bytes=100-",
             "status": 206, "bytes": 1000},
            {"listener": "mirror1", "path": "/sendfile.php?id=palette-zip", "range": "bytes=100-",
             "status": 416, "bytes": 0},
        ])
        request("plain", "GET", "/__demo/reset-log")
        self.assertEqual(control("/__demo/served")[1], [])

    def test_switch_reset_restores_both_mirrors(self):
        self.set_mirror(1, "down")
        self.set_mirror(2, "cut", 10)
        status, state = control("/__demo/reset")
        self.assertEqual(state["mirrors"], {"1": {"mode": "ok", "arg": None},
                                            "2": {"mode": "ok", "arg": None}})
        self.assertEqual(request("mirror1", "GET", "/sendfile.php?id=palette-zip")[0], 200)

    def test_bad_switch_requests_are_refused(self):
        for target in ("/__demo/mirror?n=3&mode=ok", "/__demo/mirror?n=1&mode=fast",
                       "/__demo/mirror?n=1&mode=error&arg=200", "/__demo/mirror?mode=ok"):
            with self.subTest(target=target):
                self.assertEqual(control(target)[0], 400)

    def test_mode_flags(self):
        good = [("ok", ("ok", None)), ("down", ("down", None)), ("error", ("error", 500)),
                ("error:404", ("error", 404)), ("cut:5000", ("cut", 5000)),
                ("slow", ("slow", 65536)), ("badrange:2", ("badrange", 2)),
                ("norange", ("norange", None)), ("down:1", ("down", 1)),
                ("slowafter:500", ("slowafter", [500, 10240])),
                ("slowafter:500:99", ("slowafter", [500, 99])),
                ("stallafter:7", ("stallafter", 7)), ("status", ("status", 416)),
                ("status:503", ("status", 503)), ("longbody", ("longbody", None)),
                ("changed", ("changed", None)), ("random", ("random", None))]
        for text, want in good:
            with self.subTest(text=text):
                self.assertEqual(demo_store.parse_mirror_mode(text), want)
        for text in ("fast", "cut:x", "error:200", "down:3", "slow:0", "ok:1", "",
                     "slowafter", "slowafter:1:2:3", "slowafter:5:0", "stallafter",
                     "stallafter:1:2", "status:200", "random:1", "changed:1"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    demo_store.parse_mirror_mode(text)

    def test_range_parsing(self):
        cases = [("bytes=0-", (0, 99)), ("bytes=5-9", (5, 9)), ("bytes=-10", (90, 99)),
                 ("bytes=50-500", (50, 99)), ("bytes=100-", "unsatisfiable"),
                 ("bytes=-0", "unsatisfiable"), ("items=0-", None), ("bytes=0-5,10-20", None),
                 ("bytes=9-5", None), ("bytes=x-", None), ("", None), (None, None)]
        for header, want in cases:
            with self.subTest(header=header):
                self.assertEqual(demo_store.parse_range(header, 100), want)

    def test_modes_given_on_the_command_line(self):
        state = tempfile.mkdtemp(prefix="demo-store-flags-")
        copy_certificates(state)
        other = ServerProcess("--mirror1-mode", "error:404", "--mirror2-mode", "down:1",
                              state_dir=state)
        other.start()
        try:
            _, snapshot = control("/__demo/state", server=other)
            self.assertEqual(snapshot["mirrors"], {"1": {"mode": "error", "arg": 404},
                                                   "2": {"mode": "down", "arg": 1}})
            self.assertEqual(request("mirror1", "GET", "/sendfile.php?id=palette-zip",
                                     server=other)[0], 404)
            with self.assertRaises(ConnectionRefusedError):
                request("mirror2", "GET", "/sendfile.php?id=palette-zip", server=other)
        finally:
            self.assertEqual(other.stop(), 0)
            shutil.rmtree(state, ignore_errors=True)

    def test_bad_mode_flag_stops_the_start(self):
        result = subprocess.run([sys.executable, str(HERE / "demo_store.py"),
                                 "--mirror1-mode", "sideways"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn("mirror mode", result.stderr)


class LogTest(StoreTestCase):
    def test_store_request_is_logged_with_headers_and_body(self):
        body = purchases_body("demo@orvane.test", "demopass1").encode() + b"&note=caf\xe9"
        request("store-https", "POST", "/orvanepurchase1.asp", body)
        entries = log_entries()
        self.assertEqual(len(entries), 1)
        entry = entries[0]
        self.assertEqual((entry["listener"], entry["method"], entry["path"]),
                         ("store-https", "POST", "/orvanepurchase1.asp"))
        self.assertEqual(entry["headers"]["User-Agent"], "Orvane 3/0")
        self.assertEqual(entry["headers"]["Content-Type"], "application/x-www-form-urlencoded")
        self.assertEqual(entry["headers"]["Content-Length"], str(len(body)))
        self.assertEqual(entry["body"], body.decode("latin-1"))
        self.assertIn("time", entry)

    def test_each_listener_is_named(self):
        request("plain", "GET", "/orvanepurchase1.asp", b"tamo=2&action=tamonotify&vendorid=tolstd")
        request("plain", "GET", "/legacy.jpg")
        request("mirror1", "GET", "/sendfile.php?id=palette-zip", headers={"Range": "bytes=7-"})
        request("mirror2", "GET", "/sendfile.php?id=palette-zip")
        entries = log_entries()
        self.assertEqual([(e["listener"], e["method"]) for e in entries],
                         [("plain", "GET"), ("plain", "GET"), ("mirror1", "GET"),
                          ("mirror2", "GET")])
        self.assertEqual(entries[0]["body"], "tamo=2&action=tamonotify&vendorid=tolstd")
        self.assertEqual(entries[2]["headers"]["Range"], "bytes=7-")
        self.assertEqual(entries[2]["path"], "/sendfile.php?id=palette-zip")

    def test_reset_log_empties_it_and_control_calls_stay_out(self):
        request("plain", "GET", "/legacy.jpg")
        control("/__demo/state")
        self.assertEqual(len(log_entries()), 1)
        request("plain", "POST", "/__demo/reset-log")
        self.assertEqual(log_entries(), [])
        self.assertEqual(Path(SERVER.state_dir, "requests.log").read_bytes(), b"")


class NotificationTest(StoreTestCase):
    BODY = "tamo=2&action=tamonotify&vendorid=tolstd"

    def test_reply_is_ten_characters_of_number_then_the_text(self):
        for how in ("body", "query"):
            with self.subTest(how=how):
                if how == "body":
                    reply = store("/orvanepurchase1.asp", self.BODY, secure=False)
                else:
                    reply = request("plain", "GET", "/orvanepurchase1.asp?" + self.BODY)[2]
                    reply = reply.decode("cp1252")
                self.assertEqual(reply[:10], "        42")
                self.assertEqual(reply[10:], SEED["notification"]["text"])

    def test_notification_can_be_replaced_or_withdrawn(self):
        control("/__demo/notify?id=43&text=Version%202.2%20is%20out")
        self.assertEqual(store("/orvanepurchase1.asp", self.BODY, secure=False),
                         "        43Version 2.2 is out")
        control("/__demo/notify?id=")
        self.assertEqual(store("/orvanepurchase1.asp", self.BODY, secure=False), "")

    def test_modes(self):
        cases = [("empty", 200, b""), ("ten", 200, b"        42"),
                 ("errorpage", 500, b"<!DOCTYPE html>"), ("ok", 200, b"        42Tollan")]
        for mode, status, start in cases:
            with self.subTest(mode=mode):
                self.assertEqual(control("/__demo/notify?mode=" + mode)[0], 200)
                got, _, reply = request("plain", "GET", "/orvanepurchase1.asp", self.BODY.encode())
                self.assertEqual(got, status)
                self.assertTrue(reply.startswith(start), reply[:40])
                if mode in ("empty", "ten"):
                    self.assertEqual(reply, start)
        self.assertEqual(control("/__demo/notify?mode=loud")[0], 400)

    def test_seed_text_has_both_kinds_of_line_break(self):
        text = store("/orvanepurchase1.asp", self.BODY, secure=False)[10:]
        self.assertIn("\r\n", text)
        self.assertIn("\n", text.replace("\r\n", ""))

    def test_other_vendor_gets_nothing(self):
        self.assertEqual(store("/orvanepurchase1.asp", self.BODY.replace("tolstd", "abcdef"),
                               secure=False), "")


class CouponTest(StoreTestCase):
    def test_replies(self):
        demo, empty = ("demo@orvane.test", "demopass1"), ("empty@orvane.test", "emptypass")
        cases = [
            (demo, "skyfall2", "auto", "success|24.99*UPG-SKYFALL"),
            (empty, "skyfall2", "auto", "failed|We found no upgrade discount for this product."),
            (empty, "wavecut", "auto", "success|22.49*"),
            (empty, "harbor", "SAVE10", "success|6.75"),
            (empty, "sketchpad", "SAVE10", "success|9.00"),
            (empty, "harbor", "HARBOR5", "success|5.00"),
            (empty, "skyfall", "HARBOR5",
             "failed|We could not apply this coupon to the selected product."),
            (empty, "harbor", "OLDCODE", "failed|expired"),
            (empty, "harbor", "BROKEN1", "success|free"),
            (empty, "harbor", "EMPTY1", ""),
            (empty, "harbor", "NOSUCH", "failed|We could not find the coupon code you entered."),
            (empty, "bndl-studio", "SAVE10", "failed|We cannot apply coupons to bundles."),
            (("empty@orvane.test", "wrongpass1"), "harbor", "SAVE10",
             "failed|Your Orvane login could not be verified."),
        ]
        for (email, password), pid, coupon, want in cases:
            with self.subTest(email=email, pid=pid, coupon=coupon):
                reply = store("/orvanecoupon1.asp",
                              "email=%s&password=%s&vendorid=tolstd&productid=%s&coupon=%s%s"
                              % (email, password, pid, coupon, VERSION))
                self.assertEqual(reply, want)
                if want:
                    self.assertEqual(len(reply.split("|")), 2)


def product_record(pid, name, price, tax, link="", code="US"):
    return "%s|%s|%s|%s|%s|tolstd|Tollan+Studios|%s*" % (pid, name.replace(" ", "+"), price,
                                                           link, tax, code)


def purchase_body(email, password, items, total, card="4111111111111111", expiry="1230",
                  ccv="123", paypal_token=None):
    body = ("action=purchase" + VENDOR_PARAMS + VERSION + "&email=" + email
            + "&password=" + password + "&productlist=" + "".join(items))
    if paypal_token is not None:
        body += "&paypal=yes&cardnum=" + paypal_token
    else:
        body += "&cname=Erin+Blake&cardnum=%s&expdate=%s&ccv=%s" % (card, expiry, ccv)
    return body + "&gift=no&taxrate=0.0700&total=" + total


HARBOR_ITEM = product_record("harbor", "Harbor Lights", "7.50", "0.53", "bndl-harbordlc")


class CheckoutTest(StoreTestCase):
    @staticmethod
    def buy_items(items, total):
        return store("/cgi-bin/orvaneprocess1.asp",
                     purchase_body("empty@orvane.test", "emptypass", items, total))

    def buy(self, email="empty@orvane.test", password="emptypass", items=(HARBOR_ITEM,),
            total="$8.03", **card):
        return store("/cgi-bin/orvaneprocess1.asp",
                     purchase_body(email, password, list(items), total, **card))

    def test_card_outcomes(self):
        cases = [("4111111111111111", "1230", lambda r: r == "approved|A10100"),
                 ("4242424242424242", "1230", lambda r: r == "approved|A10100"),
                 ("4000000000000002", "1230", lambda r: r.startswith("Declined")),
                 ("4000000000000119", "1230", lambda r: r.startswith("Error:")),
                 ("4000000000000341", "1230", lambda r: r == "no_serial"),
                 ("4000000000000259", "1230", lambda r: r == "approved"),
                 ("4242424242424241", "1230", lambda r: r == "Declined: invalid card number"),
                 ("4000000000000010", "1230", lambda r: r == ""),
                 ("4000000000000424", "1230",
                  lambda r: r.startswith("approved|A10100/RCPT-") and len(r) > 200),
                 ("4111111111111111", "0119", lambda r: r == "Declined: card expired")]
        for card, expiry, check in cases:
            with self.subTest(card=card, expiry=expiry):
                control("/__demo/reset")
                reply = self.buy(card=card, expiry=expiry)
                self.assertTrue(check(reply), reply)

    def test_approved_purchase_is_owned_and_downloadable(self):
        members = [product_record("tilemaker", "TileMaker Studio", "8.00", "0.56", "bndl-studio"),
                   product_record("glyphkit", "GlyphKit Font Tools", "4.79", "0.34", "bndl-studio")]
        self.assertEqual(self.buy(items=[HARBOR_ITEM] + members, total="$21.72"),
                         "approved|A10100")
        reply = store("/orvanepurchase1.asp", purchases_body("empty@orvane.test", "emptypass"))
        rows = [r[1:].split("*") for r in reply.split("|")[1:]]
        self.assertTrue(reply.startswith("success*Erin Blake*"))
        self.assertEqual([(r[0], r[11], r[13]) for r in rows],
                         [("harbor", "7.50", "A10100"), ("tilemaker", "8.00", "A10100"),
                          ("glyphkit", "4.79", "A10100")])
        getfile = store("/orvanegetfile.asp", "vid=tolstd&vpwd=m2qd8v61&login=empty@orvane.test"
                        "&password=emptypass&pid=harbor" + VERSION)
        self.assertEqual(getfile, "ok|harbor|HarborLightsSetup.exe|1572864|harbor-setup")
        _, state = control("/__demo/state")
        self.assertEqual(state["orders"][0]["items"][0]["name"], "Harbor Lights")
        control("/__demo/reset")
        self.assertTrue(store("/orvanepurchase1.asp", purchases_body(
            "empty@orvane.test", "emptypass")).startswith("Error: 2*"))

    def test_refusals(self):
        skyfall = product_record("skyfall", "Skyfall Tactics", "19.99", "1.65")
        cases = [
            ("unverified", dict(email="new@orvane.test", password="newpass12"),
             "Error: Please verify"),
            ("wrong total", dict(total="$9.00"), "Error: Total mismatch"),
            ("wrong password", dict(password="wrongpass1"), "Error: Your Orvane login"),
            ("empty cart", dict(items=[]), "Error: Your cart is empty."),
            ("already owned", dict(email="demo@orvane.test", password="demopass1",
                                   items=[skyfall], total="$21.64"), "Error: You already own"),
            ("bad security code", dict(ccv="12"), "Error: The security code"),
        ]
        for name, args, prefix in cases:
            with self.subTest(name):
                reply = self.buy(**args)
                self.assertTrue(reply.startswith(prefix), reply)
        self.assertEqual(control("/__demo/state")[1]["orders"], [])

    def paypal_session(self):
        return store("/orvanepaypal1.asp",
                     "mode=setexp" + VENDOR_PARAMS + VERSION
                     + "&email=empty@orvane.test&password=emptypass&productlist=" + HARBOR_ITEM
                     + "&curtype=USD&total=$8.03")

    def test_paypal_session_approval_and_purchase(self):
        reply = self.paypal_session()
        self.assertTrue(reply.startswith("ok|"), reply)
        token = reply[3:]
        self.assertEqual(len(token), 16)
        self.assertTrue(token.isalnum())
        self.assertTrue(self.buy(paypal_token=token).startswith("Error:"))
        page = "/orvanepaypal1.asp?session=" + token
        for listener in ("store-https", "plain"):
            status, _, body = request(listener, "GET", page)
            self.assertEqual(status, 200)
            self.assertIn(b"approve=yes", body)
        status, _, body = request("plain", "GET", page + "&approve=yes")
        self.assertIn(b"Payment approved", body)
        self.assertEqual(self.buy(paypal_token=token), "approved|A10100")
        self.assertTrue(self.buy(paypal_token=token).startswith("Error:"))

    def test_paypal_cancelled_or_unknown_session(self):
        token = self.paypal_session()[3:]
        request("plain", "GET", "/orvanepaypal1.asp?session=%s&approve=no" % token)
        for session in (token, "EC00000000000000"):
            with self.subTest(session=session):
                self.assertTrue(self.buy(paypal_token=session).startswith("Error:"))
        self.assertEqual(request("plain", "GET", "/orvanepaypal1.asp?session=NOPE")[0], 404)

    def test_paypal_switch(self):
        cases = [("error", lambda r: r == "Error: vendor not enabled for PayPal"),
                 ("garbage", lambda r: not r.startswith(("ok|", "Error:"))),
                 ("ok", lambda r: r.startswith("ok|"))]
        for mode, check in cases:
            with self.subTest(mode=mode):
                control("/__demo/store?paypal=" + mode)
                reply = self.paypal_session()
                self.assertTrue(check(reply), reply)


ACCOUNT_FORM = ("action=new&Name=Zo%e9&LastName=Park&Address1=12+Oak+Road&City=Salem"
                "&StateProv=Oregon&Zipcode=97301&Email=zoe%40orvane.test&Password1=zoepass12"
                "&UserName=zoep&Country=United+States")


class AccountTest(StoreTestCase):
    def account(self, body):
        return store("/orvaneaccount.asp", body)

    def test_view_gives_nine_fields(self):
        reply = self.account("action=view" + VERSION + "&login=demo@orvane.test&password=demopass1")
        self.assertEqual(reply.split("\x01"),
                         ["10452", "Dana", "Morgan", "1400 Harbor Way", "Portland", "Oregon",
                          "97201", "United States", "danam"])
        wrong = self.account("action=view" + VERSION + "&login=demo@orvane.test&password=x1234567")
        self.assertNotEqual(len(wrong.split("\x01")), 9)

    def test_view_countries_the_client_must_match(self):
        # One among the favourites, Canada (also in the alphabetical block), a name outside
        # ASCII, one the client's list does not hold, and none at all.
        cases = [("empty@orvane.test", "emptypass", b"United Kingdom"),
                 ("new@orvane.test", "newpass12", b"Canada"),
                 ("ivory@orvane.test", "ivorypass1", b"C\xf4te d'Ivoire"),
                 ("faraway@orvane.test", "farpass12", b"Yugoslavia"),
                 ("nocountry@orvane.test", "nocountry1", b"")]
        for email, password, country in cases:
            with self.subTest(email=email):
                body = "action=view" + VERSION + "&login=" + email + "&password=" + password
                status, _, reply = request("store-https", "POST", "/orvaneaccount.asp",
                                           body.encode("ascii"))
                fields = reply.split(b"\x01")
                self.assertEqual(len(fields), 9)
                self.assertEqual(fields[7], country)

    def test_a_country_sent_form_encoded_comes_back_as_the_same_byte(self):
        update = ("action=update&login=demo@orvane.test&Name=Dana&LastName=Morgan"
                  "&Address1=1400+Harbor+Way&City=Portland&StateProv=Oregon&Zipcode=97201"
                  "&Email=demo%40orvane.test&UserName=danam&Password=demopass1"
                  "&Country=C%f4te+d'Ivoire")
        self.assertEqual(self.account(update), "success")
        _, _, reply = request("store-https", "POST", "/orvaneaccount.asp",
                              ("action=view" + VERSION
                               + "&login=demo@orvane.test&password=demopass1").encode("ascii"))
        self.assertEqual(reply.split(b"\x01")[7], b"C\xf4te d'Ivoire")

    def test_new_account_verification_and_reset(self):
        self.assertEqual(self.account(ACCOUNT_FORM), "success")
        self.assertTrue(self.account(ACCOUNT_FORM).startswith("Error: "))
        # Unverified and without purchases: a success row and nothing after it.
        self.assertEqual(store("/orvanepurchase1.asp",
                               purchases_body("zoe@orvane.test", "zoepass12")),
                         "success*Zo\xe9 Park*20000*0.0825*0")
        view = self.account("action=view" + VERSION + "&login=zoe@orvane.test&password=zoepass12")
        self.assertEqual(view.split("\x01")[1:4], ["Zo\xe9", "Park", "12 Oak Road"])
        self.assertEqual(self.account("action=resend&email=zoe@orvane.test"), "success")
        _, state = control("/__demo/state")
        links = [m["link"] for m in state["outbox"] if m["to"] == "zoe@orvane.test"]
        self.assertEqual(len(links), 2)  # on creation and on resend
        target = links[-1].split(str(SERVER.ports["plain"]), 1)[1]
        self.assertEqual(request("plain", "GET", target.replace("code=", "code=0"))[0], 404)
        self.assertEqual(request("plain", "GET", target)[0], 200)
        self.assertEqual(store("/orvanepurchase1.asp", purchases_body(
            "zoe@orvane.test", "zoepass12")), "Error: 2*Zo\xe9 Park*20000*0.0825*1")
        self.assertTrue(self.account("action=resend&email=zoe@orvane.test").startswith("Error: "))
        control("/__demo/reset")
        self.assertTrue(store("/orvanepurchase1.asp", purchases_body(
            "zoe@orvane.test", "zoepass12")).startswith("Error:1"))

    def test_new_account_refusals(self):
        cases = [("short field", ACCOUNT_FORM.replace("City=Salem", "City=S")),
                 ("bad email", ACCOUNT_FORM.replace("zoe%40orvane.test", "zoe.orvane.test")),
                 ("short password", ACCOUNT_FORM.replace("zoepass12", "zoe1")),
                 ("taken email", ACCOUNT_FORM.replace("zoe%40", "demo%40"))]
        for name, body in cases:
            with self.subTest(name):
                self.assertTrue(self.account(body).startswith("Error: "))

    def test_update_needs_the_current_password(self):
        update = ("action=update&login=demo@orvane.test&Name=Dana&LastName=Morgan"
                  "&Address1=1400+Harbor+Way&City=Portland&StateProv=Oregon&Zipcode=97201"
                  "&Email=demo%40orvane.test&Password1=newsecret9&UserName=danam"
                  "&Password={current}&Country=United+States")
        self.assertTrue(self.account(update.format(current="wrongpass1")).startswith("Error: "))
        self.assertEqual(self.account(update.format(current="demopass1")), "success")
        self.assertTrue(store("/orvanepurchase1.asp", purchases_body(
            "demo@orvane.test", "newsecret9")).startswith("success*"))
        self.assertTrue(store("/orvanepurchase1.asp", purchases_body(
            "demo@orvane.test", "demopass1")).startswith("Error:1"))

    def test_resend_for_verified_or_unknown_account_fails(self):
        self.assertEqual(self.account("action=resend&email=new@orvane.test"), "success")
        for email in ("demo@orvane.test", "nobody@orvane.test"):
            with self.subTest(email=email):
                self.assertTrue(self.account("action=resend&email=" + email).startswith("Error: "))

    def test_terms_text(self):
        terms = store("/orvaneterms.asp", "")
        self.assertTrue(terms.startswith("ORVANE TERMS OF SERVICE\r\n"))
        # Every line break is CR LF, as a multi-line edit shows them.
        self.assertGreater(terms.count("\r\n"), 5)
        self.assertEqual(terms.count("\n"), terms.count("\r\n"))
        self.assertEqual(terms.count("\r"), terms.count("\r\n"))


class PagesAndPicturesTest(StoreTestCase):
    def test_browser_pages_on_both_listeners(self):
        for listener in ("plain", "store-https"):
            for target in ("/lostpwd.asp", "/lostpwd.asp?email=demo%40orvane.test",
                           "/view.asp?page=tos", "/support/diskmint"):
                with self.subTest(listener=listener, target=target):
                    status, headers, body = request(listener, "GET", target)
                    self.assertEqual(status, 200)
                    self.assertTrue(headers["Content-Type"].startswith("text/html"))
                    self.assertTrue(body.startswith(b"<!DOCTYPE html>"))

    def test_logo_is_a_200_by_40_png(self):
        status, headers, body = request("plain", "GET", "/vendors/tolstd/logo_s.png")
        self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))
        self.assertEqual(body[:8], pngenc.PNG_SIGNATURE)
        self.assertEqual(struct.unpack(">II", body[16:24]), (200, 40))

    def test_each_product_picture_is_its_own_jpeg(self):
        digests = set()
        pictured = [p["productId"] for p in SEED["catalogue"] if p.get("picture")]
        for pid in pictured + ["SKYFALL"]:
            with self.subTest(pid=pid):
                status, headers, body = request("plain", "GET",
                                                "/vendors/tolstd/%s/product_main.jpg" % pid)
                self.assertEqual((status, headers["Content-Type"]), (200, "image/jpeg"))
                self.assertEqual(body[:2], b"\xff\xd8")
                digests.add(hashlib.sha256(body).hexdigest())
        self.assertEqual(len(digests), len(pictured))
        status, _, body = request("plain", "GET", "/legacy.jpg")
        self.assertEqual((status, body[:2]), (200, b"\xff\xd8"))

    def test_missing_pictures_are_404(self):
        for target in ("/vendors/tolstd/orbit/product_main.jpg",
                       "/vendors/tolstd/nosuch/product_main.jpg",
                       "/vendors/abcdef/skyfall/product_main.jpg",
                       "/vendors/abcdef/logo_s.png"):
            with self.subTest(target=target):
                self.assertEqual(request("plain", "GET", target)[0], 404)


HOSTILE_REPLIES = [
    # (path, action, reply bytes)
    ("/orvanepurchase1.asp", "getpurchases",
     b"success*Dana Morgan*10452*0.0825*1|\nevil*Evil*..\\..\\..\\windows\\notepad.exe*1.0*100"
     b"*2024-01-01*tolstd*K*1*US*USD*1.00*no*A1"),
    ("/orvanepurchase1.asp", "getpurchases", b"success"),
    ("/orvanepurchase1.asp", "getpurchases", b"success*" + b"N" * 100000 + b"*1*0.0825*1"),
    ("/orvanegetfile.asp", None, b"Error: not|owned|by|this|account"),
    ("/orvanepurchase1.asp", "catalog", b"\x02\x01\x02\x01\x01\x02"),
    ("/orvanepurchase1.asp", "catalog", b"err:version\r\n"),
    ("/orvanepurchase1.asp", "catalog", b"h\x02p1\x01Na\x00me\x01MMMMMM" + b"\x01" * 16 + b"\x02"),
]


class CannedReplyTest(StoreTestCase):
    def test_canned_bytes_come_back_exactly_on_both_listeners(self):
        bodies = {"getpurchases": purchases_body("demo@orvane.test", "demopass1"),
                  "catalog": catalogue_body(), None: "vid=tolstd&pid=skyfall"}
        for path, action, reply in HOSTILE_REPLIES:
            with self.subTest(path=path, action=action, reply=reply[:30]):
                target = "/__demo/canned?path=" + path + ("&action=" + action if action else "")
                self.assertEqual(post_control(target, reply)[0], 200)
                for listener in ("store-https", "plain"):
                    got = request(listener, "POST", path.upper(), bodies[action].encode())[2]
                    self.assertEqual(got, reply)
                control(target + "&clear=1")

    def test_action_narrows_the_canned_reply_and_clear_removes_it(self):
        post_control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases", b"Error:1 x")
        self.assertEqual(store("/orvanepurchase1.asp",
                               purchases_body("demo@orvane.test", "demopass1")), "Error:1 x")
        self.assertTrue(store("/orvanepurchase1.asp", catalogue_body()).startswith("productId"))
        post_control("/__demo/canned?path=/orvanepurchase1.asp", b"whole path")
        self.assertEqual(store("/orvanepurchase1.asp", catalogue_body()), "whole path")
        self.assertEqual(store("/orvanepurchase1.asp",
                               purchases_body("demo@orvane.test", "demopass1")), "Error:1 x")
        status, canned = control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases"
                                 "&clear=1")
        self.assertEqual(canned, [{"path": "/orvanepurchase1.asp", "action": "", "status": 200,
                                   "length": 10}])
        self.assertEqual(store("/orvanepurchase1.asp",
                               purchases_body("demo@orvane.test", "demopass1")), "whole path")
        control("/__demo/reset")
        self.assertTrue(store("/orvanepurchase1.asp", catalogue_body()).startswith("productId"))
        self.assertEqual(control("/__demo/canned?path=/orvanegetfile.asp")[0], 400)
        # The request still reaches the log.
        self.assertTrue(any(e["path"] == "/orvanepurchase1.asp" for e in log_entries()))


    def test_canned_reply_with_a_status(self):
        page = b"<!DOCTYPE html><html><body>Internal Server Error</body></html>"
        self.assertEqual(post_control("/__demo/canned?path=/orvanepurchase1.asp&action=catalog"
                                      "&status=500", page)[0], 200)
        status, _, got = request("store-https", "POST", "/orvanepurchase1.asp",
                                 catalogue_body().encode())
        self.assertEqual((status, got), (500, page))
        for bad in ("99", "600", "x"):
            with self.subTest(status=bad):
                self.assertEqual(post_control("/__demo/canned?path=/orvanepurchase1.asp&status="
                                              + bad, b"x")[0], 400)

    def test_a_reply_of_ten_megabytes(self):
        body = b"0123456789abcdef" * (10 * 1024 * 1024 // 16)
        post_control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases", body)
        got = request("store-https", "POST", "/orvanepurchase1.asp",
                      purchases_body("demo@orvane.test", "demopass1").encode(), timeout=30)[2]
        self.assertEqual(got, body)


def connect(test, listener, secure=False, timeout=1.0, server=None):
    """A socket to the listener (over TLS when secure), closed when the test ends."""
    server = server or SERVER
    sock = socket.create_connection(("127.0.0.1", server.ports[listener]), timeout=timeout)
    test.addCleanup(sock.close)
    if secure:
        sock = server.tls.wrap_socket(sock, server_hostname="localhost")
        test.addCleanup(sock.close)
    return sock


def raw_exchange(sock, target):
    """Send one GET on an open socket; the reply bytes, or None when nothing came in time."""
    sock.sendall(("GET %s HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"
                  % target).encode())
    try:
        return sock.recv(65536)
    except socket.timeout:
        return None


class StallTest(StoreTestCase):
    def test_plain_path_stall_holds_only_matching_requests(self):
        status, stalls = control("/__demo/stall?listener=plain&what=path&path=/vendors/")
        self.assertEqual((status, stalls["plain"]), (200, {"what": "path", "path": "/vendors/"}))
        held = connect(self, "plain")
        self.assertIsNone(raw_exchange(held, "/vendors/tolstd/logo_s.png"))
        self.assertEqual(request("plain", "GET", "/legacy.jpg", timeout=5)[0], 200)
        self.assertEqual(request("store-https", "GET", "/vendors/tolstd/logo_s.png",
                                 timeout=5)[0], 200)
        self.assertEqual([e["path"] for e in log_entries()][0], "/vendors/tolstd/logo_s.png")
        # Clearing the switch closes the held connection without an answer.
        control("/__demo/stall?listener=plain&what=off")
        held.settimeout(5)
        self.assertEqual(held.recv(100), b"")

    def test_https_stall_after_the_request_and_before_the_handshake(self):
        for what in ("all", "tls"):
            with self.subTest(what=what):
                self.assertEqual(control("/__demo/stall?listener=store-https&what=" + what)[0],
                                 200)
                if what == "all":
                    held = connect(self, "store-https", secure=True)
                    self.assertIsNone(raw_exchange(held, "/orvaneterms.asp"))
                else:
                    with self.assertRaises(socket.timeout):
                        connect(self, "store-https", secure=True)
                # Other listeners and the controls go on.
                self.assertEqual(request("plain", "GET", "/orvaneterms.asp", timeout=5)[0], 200)
                control("/__demo/reset")
                self.assertEqual(request("store-https", "POST", "/orvaneterms.asp",
                                         timeout=5)[0], 200)

    def test_a_stall_after_n_bytes_sends_the_head_and_n_bytes_then_holds(self):
        control("/__demo/stall?listener=plain&what=path&path=/orvaneterms.asp&after=10")
        held = connect(self, "plain", timeout=2)
        got = b""
        while b"\r\n\r\n" not in got or len(got.split(b"\r\n\r\n", 1)[1]) < 10:
            chunk = raw_exchange(held, "/orvaneterms.asp") if not got else held.recv(65536)
            self.assertTrue(chunk, "the head and ten bytes arrive")
            got += chunk
        head, body = got.split(b"\r\n\r\n", 1)
        length = int([line for line in head.split(b"\r\n") if line.lower().startswith(b"content-length:")][0]
                     .split(b":")[1])
        with self.assertRaises(socket.timeout):
            held.recv(100)
        control("/__demo/stall?listener=plain&what=off")
        whole = request("plain", "GET", "/orvaneterms.asp", timeout=5)[2]
        self.assertEqual((body, length), (whole[:10], len(whole)))
        self.assertEqual(control("/__demo/stall?listener=plain&what=tls&after=3")[0], 400)
        self.assertEqual(control("/__demo/stall?listener=plain&what=all&after=x")[0], 400)

    def test_bad_stall_requests_are_refused(self):
        for query in ("listener=mirror1&what=all", "listener=plain&what=tls",
                      "listener=plain&what=path", "listener=plain&what=some"):
            with self.subTest(query=query):
                self.assertEqual(control("/__demo/stall?" + query)[0], 400)


    def test_action_narrows_a_stall(self):
        control("/__demo/stall?listener=store-https&what=path&path=/orvanepurchase1.asp"
                "&action=catalog")
        self.assertEqual(store("/orvanepurchase1.asp",
                               purchases_body("demo@orvane.test", "demopass1"))[:7], "success")
        with self.assertRaises(socket.timeout):
            request("store-https", "POST", "/orvanepurchase1.asp", catalogue_body().encode(),
                    timeout=1)
        self.assertEqual(control("/__demo/state")[1]["stalls"]["store-https"],
                         {"what": "path", "path": "/orvanepurchase1.asp", "action": "catalog"})


class DropTest(StoreTestCase):
    def test_dropped_requests_are_logged_and_closed_without_a_reply(self):
        status, drops = control("/__demo/drop?listener=store-https&what=all")
        self.assertEqual((status, drops["store-https"]), (200, {"what": "all", "path": ""}))
        sock = connect(self, "store-https", secure=True, timeout=5)
        self.assertEqual(raw_exchange(sock, "/orvaneterms.asp"), b"")
        self.assertEqual([e["path"] for e in log_entries()], ["/orvaneterms.asp"])
        # The other listener goes on; off ends it.
        self.assertEqual(request("plain", "GET", "/orvaneterms.asp", timeout=5)[0], 200)
        control("/__demo/drop?listener=store-https&what=off")
        self.assertEqual(request("store-https", "POST", "/orvaneterms.asp", timeout=5)[0], 200)

    def test_path_and_action_narrow_a_drop(self):
        control("/__demo/drop?listener=plain&what=path&path=/orvanepurchase1.asp"
                "&action=getpurchases")
        sock = connect(self, "plain", timeout=5)
        sock.sendall(b"POST /orvanepurchase1.asp HTTP/1.1\r\nHost: localhost\r\n"
                     b"Content-Length: 19\r\n\r\naction=getpurchases")
        self.assertEqual(sock.recv(100), b"")
        self.assertEqual(request("plain", "POST", "/orvanepurchase1.asp",
                                 catalogue_body().encode(), timeout=5)[0], 200)
        control("/__demo/reset")
        self.assertEqual(control("/__demo/state")[1]["drops"]["plain"], {"what": "off"})

    def test_bad_drop_requests_are_refused(self):
        for query in ("listener=mirror1&what=all", "listener=store-https&what=tls",
                      "listener=plain&what=path", "listener=plain&what=some"):
            with self.subTest(query=query):
                self.assertEqual(control("/__demo/drop?" + query)[0], 400)


class PurchaseFaultTest(StoreTestCase):
    """The purchase script's faults: a slow card processor, and a purchase carried out whose
    reply is lost; with the count of purchase requests per account."""

    def purchase(self, timeout=10):
        data = purchase_body("empty@orvane.test", "emptypass", [HARBOR_ITEM], "$8.03").encode()
        return request("store-https", "POST", "/cgi-bin/orvaneprocess1.asp", data, timeout=timeout)

    def owned(self):
        reply = store("/orvanepurchase1.asp", purchases_body("empty@orvane.test", "emptypass"))
        return [r[1:].split("*")[0] for r in reply.split("|")[1:]]

    def test_the_processor_answers_after_its_delay(self):
        self.assertEqual(control("/__demo/processor?delay=2"), (200, {"processorDelay": 2}))
        started = time.monotonic()
        status, _, reply = self.purchase()
        self.assertGreaterEqual(time.monotonic() - started, 2)
        self.assertEqual((status, reply), (200, b"approved|A10100"))
        # Other scripts are not held.
        started = time.monotonic()
        self.assertEqual(self.owned(), ["harbor"])
        self.assertLess(time.monotonic() - started, 1.5)
        control("/__demo/reset")
        self.assertEqual(control("/__demo/state")[1]["processorDelay"], 0)

    def test_a_purchase_still_with_the_processor_at_a_reset_is_not_carried_out(self):
        control("/__demo/processor?delay=30")
        outcome = []

        def buy():
            try:
                outcome.append(self.purchase(40))
            except (http.client.RemoteDisconnected, ConnectionError) as e:
                outcome.append(type(e).__name__)

        held = threading.Thread(target=buy)
        held.start()
        time.sleep(0.5)
        control("/__demo/reset")
        held.join(10)
        self.assertFalse(held.is_alive())
        self.assertEqual(outcome, ["RemoteDisconnected"])
        self.assertEqual(self.owned(), [])

    def test_a_processed_drop_records_the_purchase_and_answers_nothing(self):
        cases = [("processed=1", ["harbor"]), ("processed=0", []), ("", [])]
        for query, owned in cases:
            with self.subTest(query=query):
                control("/__demo/reset")
                request("plain", "POST", "/__demo/reset-log")
                status, drops = control("/__demo/drop?listener=store-https&what=path"
                                        "&path=/cgi-bin/orvaneprocess1.asp&" + query)
                self.assertEqual(status, 200)
                with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
                    self.purchase()
                control("/__demo/drop?listener=store-https&what=off")
                self.assertEqual(self.owned(), owned)
                self.assertEqual(control("/__demo/purchase-requests")[1], {"empty@orvane.test": 1})

    def test_purchase_requests_are_counted_per_account_until_the_log_is_reset(self):
        self.purchase()
        self.purchase()
        store("/cgi-bin/orvaneprocess1.asp",
              purchase_body("demo@orvane.test", "demopass1", [HARBOR_ITEM], "$8.03"))
        store("/orvanepurchase1.asp", purchases_body("empty@orvane.test", "emptypass"))
        self.assertEqual(control("/__demo/purchase-requests")[1],
                         {"empty@orvane.test": 2, "demo@orvane.test": 1})
        request("plain", "POST", "/__demo/reset-log")
        self.assertEqual(control("/__demo/purchase-requests")[1], {})

    def test_bad_values_are_refused(self):
        for target in ("/__demo/processor?delay=-1", "/__demo/processor?delay=x", "/__demo/processor",
                       "/__demo/drop?listener=plain&what=all&processed=2"):
            with self.subTest(target=target):
                self.assertEqual(control(target)[0], 400)


class TrickleTest(StoreTestCase):
    def test_a_trickled_reply_comes_whole_a_few_bytes_at_a_time(self):
        status, trickles = control("/__demo/trickle?listener=store-https&what=path"
                                   "&path=/orvaneterms.asp&bytes=100&every=0.2")
        self.assertEqual(trickles["store-https"],
                         {"what": "path", "path": "/orvaneterms.asp", "bytes": 100, "every": 0.2})
        whole = store("/orvaneterms.asp", "", secure=False)
        sock = connect(self, "store-https", secure=True, timeout=5)
        sock.sendall(b"POST /orvaneterms.asp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n")
        started = time.monotonic()
        head = sock.recv(65536)
        self.assertIn(b"Content-Length: %d" % len(whole.encode("cp1252")), head)
        received, pieces = b"", 0
        body_start = head.split(b"\r\n\r\n", 1)[1]
        received += body_start
        while True:
            piece = sock.recv(65536)
            if not piece:
                break
            received += piece
            pieces += 1
        self.assertEqual(received.decode("cp1252"), whole)
        expected_pieces = (len(received) + 99) // 100
        self.assertGreaterEqual(time.monotonic() - started, 0.2 * (expected_pieces - 1) - 0.1)
        # Other paths answer at once; off ends it.
        self.assertEqual(request("store-https", "POST", "/orvanepurchase1.asp",
                                 catalogue_body().encode(), timeout=5)[0], 200)
        control("/__demo/trickle?listener=store-https&what=off")
        self.assertEqual(control("/__demo/state")[1]["trickles"]["store-https"], {"what": "off"})

    def test_bad_trickle_requests_are_refused(self):
        for query in ("listener=mirror1&what=all", "listener=plain&what=all&bytes=0",
                      "listener=plain&what=all&every=0", "listener=plain&what=all&bytes=x",
                      "listener=store-https&what=tls"):
            with self.subTest(query=query):
                self.assertEqual(control("/__demo/trickle?" + query)[0], 400)


GZIP = {"Accept-Encoding": "gzip"}


class CompressionTest(StoreTestCase):
    def test_accept_encoding_is_read_as_a_standard_server_reads_it(self):
        cases = [("gzip", True), ("GZIP", True), ("x-gzip", True), ("deflate, gzip;q=0.5", True),
                 ("gzip ; q=1.0", True), ("*", True), ("br;q=1, *;q=0.1", True),
                 (None, False), ("", False), ("identity", False), ("deflate, br", False),
                 ("gzip;q=0", False), ("gzip;q=0.000", False), ("*;q=0", False),
                 ("gzip;q=0, *", False), ("gzip;q=zero", False), ("gzipped", False)]
        for header, accepted in cases:
            with self.subTest(header=header):
                self.assertEqual(demo_store.accepts_gzip(header), accepted)

    def test_text_replies_are_compressed_when_asked_and_the_rest_never(self):
        catalogue = catalogue_body().encode()
        whole = request("store-https", "POST", "/orvanepurchase1.asp", catalogue)[2]
        for listener, method, target, body in (
                ("store-https", "POST", "/orvanepurchase1.asp", catalogue),
                ("plain", "GET", "/orvanepurchase1.asp", catalogue),
                ("store-https", "POST", "/orvaneterms.asp", b"")):
            with self.subTest(listener=listener, target=target):
                status, headers, sent = request(listener, method, target, body, GZIP)
                plain = request(listener, method, target, body)[2]
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Encoding"], "gzip")
                self.assertEqual(headers["Vary"], "Accept-Encoding")
                self.assertEqual(headers["Content-Length"], str(len(sent)))
                self.assertEqual(gzip.decompress(sent), plain)
                self.assertLess(len(sent), len(plain))
        self.assertEqual(gzip.decompress(request("plain", "GET", "/orvanepurchase1.asp", catalogue,
                                                 GZIP)[2]), whole)
        # Pictures are compressed already; the controls and the mirrors never compress; an
        # empty reply has nothing to compress.
        control("/__demo/store?mode=empty")
        for listener, target, body in (("plain", "/legacy.jpg", b""), ("plain", "/__demo/state", b""),
                                       ("mirror1", "/sendfile.php?id=palette-zip", b""),
                                       ("store-https", "/orvanepurchase1.asp", catalogue)):
            with self.subTest(listener=listener, target=target):
                status, headers, sent = request(listener, "GET", target, body, GZIP)
                self.assertEqual(status, 200)
                self.assertIsNone(headers["Content-Encoding"])
                self.assertEqual(headers["Content-Length"], str(len(sent)))

    def test_a_store_switched_off_serves_as_without_compression(self):
        body = catalogue_body().encode()
        before = request("store-https", "POST", "/orvanepurchase1.asp", body)
        self.assertEqual(control("/__demo/compression?mode=off"), (200, {"compression": "off"}))
        after = request("store-https", "POST", "/orvanepurchase1.asp", body, GZIP)
        self.assertEqual(after[2], before[2])
        self.assertIsNone(after[1]["Content-Encoding"])
        self.assertIsNone(after[1]["Vary"])
        self.assertEqual(control("/__demo/state")[1]["compression"], "off")
        for query in ("mode=deflate", "mode=", ""):
            with self.subTest(query=query):
                self.assertEqual(control("/__demo/compression?" + query)[0], 400)
        self.assertEqual(control("/__demo/reset")[1]["compression"], "gzip")

    def test_a_stall_after_n_bytes_counts_the_compressed_body(self):
        control("/__demo/store?catalog=big&n=200")
        body = catalogue_body().encode()
        compressed = request("store-https", "POST", "/orvanepurchase1.asp", body, GZIP)[2]
        control("/__demo/stall?listener=store-https&what=path&path=/orvanepurchase1.asp&after=100")
        sock = connect(self, "store-https", secure=True, timeout=2)
        sock.sendall(b"POST /orvanepurchase1.asp HTTP/1.1\r\nHost: localhost\r\nAccept-Encoding: gzip\r\n"
                     b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        got = b""
        while b"\r\n\r\n" not in got or len(got.split(b"\r\n\r\n", 1)[1]) < 100:
            chunk = sock.recv(65536)
            self.assertTrue(chunk, "the head and 100 bytes arrive")
            got += chunk
        head, sent = got.split(b"\r\n\r\n", 1)
        self.assertIn(b"Content-Encoding: gzip", head)
        self.assertIn(b"Content-Length: %d" % len(compressed), head)
        self.assertEqual(sent, compressed[:100])
        with self.assertRaises(socket.timeout):
            sock.recv(100)

    def test_a_trickled_reply_trickles_its_compressed_body(self):
        control("/__demo/trickle?listener=plain&what=path&path=/orvaneterms.asp&bytes=200&every=0.05")
        status, headers, sent = request("plain", "GET", "/orvaneterms.asp", b"", GZIP)
        self.assertEqual((status, headers["Content-Encoding"], headers["Connection"]), (200, "gzip", "close"))
        control("/__demo/trickle?listener=plain&what=off")
        self.assertEqual(gzip.decompress(sent), request("plain", "GET", "/orvaneterms.asp")[2])


class SentBytesTest(StoreTestCase):
    def test_the_bytes_of_replies_as_sent_are_counted_per_store_listener(self):
        control("/__demo/store?catalog=big&n=300")
        body = catalogue_body().encode()
        received = {}
        for accept in (b"", b"Accept-Encoding: gzip\r\n"):
            request("plain", "POST", "/__demo/reset-log")
            sock = connect(self, "plain", timeout=5)
            sock.sendall(b"POST /orvanepurchase1.asp HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n%s"
                         b"Content-Length: %d\r\n\r\n%s" % (accept, len(body), body))
            got = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                got += chunk
            received[accept] = len(got)
            # Head and body, exactly what the client received; the controls are not counted.
            for _ in range(2):
                self.assertEqual(control("/__demo/sent")[1], {"store-https": 0, "plain": len(got)})
        self.assertLess(received[b"Accept-Encoding: gzip\r\n"] * 5, received[b""])
        terms = request("store-https", "POST", "/orvaneterms.asp")[2]
        self.assertGreater(control("/__demo/sent")[1]["store-https"], len(terms))
        request("plain", "POST", "/__demo/reset-log")
        self.assertEqual(control("/__demo/sent")[1], {"store-https": 0, "plain": 0})


class BandwidthTest(StoreTestCase):
    BODY = catalogue_body().encode()

    def fetch(self, listener="store-https", headers=None):
        started = time.monotonic()
        status, _, data = request(listener, "POST", "/orvanepurchase1.asp", self.BODY, headers, timeout=30)
        self.assertEqual(status, 200)
        return data, time.monotonic() - started

    def test_replies_go_out_no_faster_than_the_cap_on_one_shared_link(self):
        control("/__demo/store?catalog=big&n=1000")
        whole, _ = self.fetch()
        rate = len(whole) * 2  # half a second for one reply
        self.assertEqual(control("/__demo/bandwidth?bytes_per_second=%d" % rate),
                         (200, {"bandwidth": rate}))
        data, took = self.fetch()
        self.assertEqual(data, whole)
        self.assertGreaterEqual(took, 0.45)
        # Two replies at once, on both store listeners, share the one link.
        took = []
        both = [threading.Thread(target=lambda l=l: took.append(self.fetch(l)[1]))
                for l in ("store-https", "plain")]
        started = time.monotonic()
        for t in both:
            t.start()
        for t in both:
            t.join()
        self.assertEqual(len(took), 2)
        self.assertGreaterEqual(time.monotonic() - started, 0.95)
        # The cap counts the bytes that go out: compressed, a reply is there sooner.
        packed, _ = self.fetch(headers=GZIP)
        self.assertLess(len(packed), len(whole) / 5)
        self.assertEqual(gzip.decompress(packed), whole)
        self.assertEqual(control("/__demo/state")[1]["bandwidth"], rate)
        self.assertEqual(control("/__demo/reset")[1]["bandwidth"], 0)

    def test_a_low_cap_still_moves_and_leaves_the_mirrors_alone(self):
        control("/__demo/bandwidth?bytes_per_second=400")
        started = time.monotonic()
        status, _, data = request("store-https", "POST", "/orvaneterms.asp", timeout=30)
        self.assertEqual(status, 200)
        self.assertGreaterEqual(time.monotonic() - started, len(data) / 400 - 0.3)
        # A mirror's 256 KiB would take ten minutes through the cap.
        status, _, data = request("mirror1", "GET", "/sendfile.php?id=pixel-zip", timeout=30)
        self.assertEqual((status, len(data)), (200, 256 * 1024))

    def test_bad_caps_are_refused(self):
        for value in ("-1", "abc", "", "1.5"):
            with self.subTest(value=value):
                self.assertEqual(control("/__demo/bandwidth?bytes_per_second=" + value)[0], 400)
        self.assertEqual(control("/__demo/state")[1]["bandwidth"], 0)


class CertificateSwitchTest(StoreTestCase):
    def test_each_mode_fails_verification_its_own_way(self):
        cases = [("wronghost", "Hostname mismatch"), ("expired", "certificate has expired"),
                 ("untrusted", "unable to get local issuer certificate")]
        for mode, reason in cases:
            with self.subTest(mode=mode):
                self.assertEqual(control("/__demo/cert?mode=" + mode), (200, {"cert": mode}))
                with self.assertRaises(ssl.SSLCertVerificationError) as caught:
                    request("store-https", "POST", "/orvaneterms.asp", timeout=5)
                self.assertIn(reason, str(caught.exception))
        control("/__demo/reset")
        self.assertEqual(request("store-https", "POST", "/orvaneterms.asp", timeout=5)[0], 200)
        self.assertEqual(control("/__demo/cert?mode=selfsigned")[0], 400)

    def test_untrusted_is_localhost_from_another_authority(self):
        control("/__demo/cert?mode=untrusted")
        other = ssl.create_default_context(cafile=os.path.join(SERVER.state_dir, "other-ca.pem"))
        conn = http.client.HTTPSConnection("localhost", SERVER.ports["store-https"],
                                           context=other, timeout=5)
        conn.request("POST", "/orvaneterms.asp", body=b"")
        self.assertEqual(conn.getresponse().status, 200)
        conn.close()


class ConnectionTest(StoreTestCase):
    def open(self, listener, server=None):
        server = server or SERVER
        port = server.ports[listener]
        if listener == "store-https":
            conn = http.client.HTTPSConnection("localhost", port, context=server.tls, timeout=10)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        self.addCleanup(conn.close)
        return conn

    @staticmethod
    def exchange(conn, method, target, body=None, headers=None):
        conn.request(method, target, body=body, headers=headers or {})
        response = conn.getresponse()
        return response, response.read()

    def test_every_listener_keeps_the_connection_and_counts_it(self):
        requests = {
            "store-https": [("POST", "/orvaneterms.asp", b""),
                            ("POST", "/orvanepurchase1.asp", catalogue_body().encode()),
                            ("GET", "/nothing-here", None)],
            "plain": [("GET", "/vendors/tolstd/logo_s.png", None),
                      ("GET", "/orvanepurchase1.asp", NotificationTest.BODY.encode())],
            "mirror1": [("GET", "/sendfile.php?id=palette-zip", None),
                        ("GET", "/sendfile.php?id=nosuchfile", None),
                        ("GET", "/sendfile.php?id=palette-zip", None)],
        }
        for listener, calls in requests.items():
            with self.subTest(listener=listener):
                conn = self.open(listener)
                for method, target, body in calls:
                    response, data = self.exchange(conn, method, target, body)
                    self.assertEqual(response.version, 11)
                    self.assertEqual(response.headers["Content-Length"], str(len(data)))
                    self.assertNotEqual(response.headers.get("Connection"), "close")
                    self.assertFalse(response.will_close)
        counts = control("/__demo/counts")[1]
        self.assertEqual(counts["store-https"], {"connections": 1, "handshakes": 1, "requests": 3})
        self.assertEqual(counts["plain"], {"connections": 1, "handshakes": 0, "requests": 2})
        self.assertEqual(counts["mirror1"], {"connections": 1, "handshakes": 0, "requests": 3})
        self.assertEqual(counts["mirror2"], {"connections": 0, "handshakes": 0, "requests": 0})
        request("plain", "POST", "/__demo/reset-log")
        self.assertEqual({c["connections"] for c in control("/__demo/counts")[1].values()}, {0})

    def test_connection_closes_when_the_client_asks_or_speaks_http_1_0(self):
        for version, headers, closes in (("1.1", "Connection: close\r\n", True),
                                         ("1.0", "", True),
                                         ("1.0", "Connection: keep-alive\r\n", False)):
            with self.subTest(version=version, headers=headers):
                sock = connect(self, "plain", timeout=2)
                sock.sendall(("GET /legacy.jpg HTTP/%s\r\nHost: x\r\n%s\r\n"
                              % (version, headers)).encode())
                data = b""
                try:
                    while True:
                        piece = sock.recv(65536)
                        if not piece:
                            break
                        data += piece
                        head, end, body = data.partition(b"\r\n\r\n")
                        if closes or not end:
                            continue
                        length = int(head.lower().split(b"content-length: ")[1].split(b"\r\n")[0])
                        if len(body) == length:
                            break
                except socket.timeout:
                    self.fail("no end of the reply")
                self.assertTrue(data.startswith(b"HTTP/1.1 200"))
                self.assertEqual(b"keep-alive" in data.partition(b"\r\n\r\n")[0], not closes)

    def test_handshakes_are_counted_apart_from_connections(self):
        control("/__demo/stall?listener=store-https&what=tls")
        with self.assertRaises(socket.timeout):
            connect(self, "store-https", secure=True, timeout=0.5)
        control("/__demo/stall?listener=store-https&what=off")
        self.exchange(self.open("store-https"), "POST", "/orvaneterms.asp", b"")
        self.assertEqual(control("/__demo/counts")[1]["store-https"],
                         {"connections": 2, "handshakes": 1, "requests": 1})

    def test_mirror_going_down_drops_kept_connections(self):
        conn = self.open("mirror2")
        self.assertEqual(self.exchange(conn, "GET", "/sendfile.php?id=palette-zip")[0].status, 200)
        control("/__demo/mirror?n=2&mode=down&arg=1")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.exchange(conn, "GET", "/sendfile.php?id=palette-zip")


class LatencySwitchTest(StoreTestCase):
    def test_latency_set_at_run_time_delays_the_store_but_not_the_controls(self):
        self.addCleanup(control, "/__demo/latency?ms=0")
        self.assertEqual(control("/__demo/latency?ms=1000"), (200, {"latencyMs": 1000}))
        started = time.monotonic()
        status, _, _ = request("store-https", "POST", "/orvaneterms.asp")
        self.assertEqual(status, 200)
        # A new connection: its handshake and its response each wait the second.
        self.assertGreaterEqual(time.monotonic() - started, 1.9)
        for target in ("/__demo/state", "/__demo/counts", "/__demo/log"):
            with self.subTest(target=target):
                started = time.monotonic()
                request("plain", "GET", target)
                # Delayed, a control on a new connection would take two seconds.
                self.assertLess(time.monotonic() - started, 0.5)
        counts = control("/__demo/counts")[1]
        self.assertEqual(counts["store-https"], {"connections": 1, "handshakes": 1, "requests": 1})
        self.assertEqual(counts["plain"], {"connections": 0, "handshakes": 0, "requests": 0})
        self.assertEqual(control("/__demo/state")[1]["latencyMs"], 1000)
        # A reset takes the store back to no latency, as it does the other switches.
        self.assertEqual(control("/__demo/reset")[1]["latencyMs"], 0)

    def test_bad_latency_is_refused(self):
        for value in ("-1", "60001", "abc", ""):
            with self.subTest(value=value):
                self.assertEqual(control("/__demo/latency?ms=" + value)[0], 400)
        self.assertEqual(control("/__demo/state")[1]["latencyMs"], 0)


class LatencyTest(unittest.TestCase):
    def test_latency_delays_handshakes_first_bytes_and_responses(self):
        state = tempfile.mkdtemp(prefix="demo-store-latency-")
        self.addCleanup(shutil.rmtree, state, True)
        copy_certificates(state)
        slow = ServerProcess("--latency-ms", "300", state_dir=state)
        slow.start()
        try:
            for listener, method, target in (("store-https", "POST", "/orvaneterms.asp"),
                                             ("plain", "GET", "/legacy.jpg"),
                                             ("mirror2", "GET", "/sendfile.php?id=palette-zip")):
                with self.subTest(listener=listener):
                    conn = ConnectionTest.open(self, listener, server=slow)
                    started = time.monotonic()
                    ConnectionTest.exchange(conn, method, target, b"")
                    first = time.monotonic() - started
                    started = time.monotonic()
                    response, _ = ConnectionTest.exchange(conn, method, target, b"")
                    second = time.monotonic() - started
                    self.assertEqual(response.status, 200)
                    # New connection: the handshake (or first byte) and the response wait.
                    self.assertGreaterEqual(first, 0.55)
                    # Kept connection: only the response waits.
                    self.assertGreaterEqual(second, 0.28)
        finally:
            self.assertEqual(slow.stop(), 0)


class PersistenceTest(unittest.TestCase):
    """State kept in the database outlives the store process."""

    def test_purchases_and_new_accounts_survive_a_restart(self):
        state = tempfile.mkdtemp(prefix="demo-store-restart-")
        self.addCleanup(shutil.rmtree, state, True)
        copy_certificates(state)
        first = ServerProcess(state_dir=state)
        first.start()
        try:
            def call(path, body):
                return request("store-https", "POST", path, body.encode(),
                               server=first)[2].decode("cp1252")

            self.assertEqual(call("/cgi-bin/orvaneprocess1.asp", purchase_body(
                "empty@orvane.test", "emptypass", [HARBOR_ITEM], "$8.03")), "approved|A10100")
            palette = product_record("palette", "Palette Picker", "2.99", "0.21")
            token = call("/orvanepaypal1.asp", "mode=setexp" + VENDOR_PARAMS + VERSION
                         + "&email=empty@orvane.test&password=emptypass&productlist=" + palette
                         + "&curtype=USD&total=$3.20")[3:]
            request("plain", "GET", "/orvanepaypal1.asp?session=%s&approve=yes" % token,
                    server=first)
            self.assertEqual(call("/cgi-bin/orvaneprocess1.asp", purchase_body(
                "empty@orvane.test", "emptypass", [palette], "$3.20", paypal_token=token)),
                "approved|A10101")
            self.assertEqual(call("/orvaneaccount.asp", ACCOUNT_FORM), "success")
        finally:
            self.assertEqual(first.stop(), 0)

        second = ServerProcess(state_dir=state)
        second.start()
        try:
            def call(path, body):
                return request("store-https", "POST", path, body.encode(),
                               server=second)[2].decode("cp1252")

            reply = call("/orvanepurchase1.asp", purchases_body("empty@orvane.test", "emptypass"))
            rows = [r[1:].split("*") for r in reply.split("|")[1:]]
            self.assertEqual([(r[0], r[13]) for r in rows],
                             [("harbor", "A10100"), ("palette", "A10101")])
            self.assertEqual(call("/orvanepurchase1.asp",
                                  purchases_body("zoe@orvane.test", "zoepass12")),
                             "success*Zo\xe9 Park*20000*0.0825*0")
            _, snapshot = control("/__demo/state", server=second)
            self.assertEqual(snapshot["paypalSessions"][token]["state"], "used")
            self.assertEqual([o["order"] for o in snapshot["orders"]], ["A10100", "A10101"])
            # The counters go on where they were; a reset returns to the seed.
            self.assertEqual(call("/cgi-bin/orvaneprocess1.asp", purchase_body(
                "empty@orvane.test", "emptypass", [palette], "$3.20")),
                "Error: You already own Palette Picker.")
            control("/__demo/reset", server=second)
            self.assertTrue(call("/orvanepurchase1.asp", purchases_body(
                "empty@orvane.test", "emptypass")).startswith("Error: 2*"))
            self.assertTrue(call("/orvanepurchase1.asp", purchases_body(
                "zoe@orvane.test", "zoepass12")).startswith("Error:1"))
        finally:
            self.assertEqual(second.stop(), 0)

    def test_a_database_from_another_seed_is_seeded_anew(self):
        folder = tempfile.mkdtemp(prefix="demo-store-db-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = Path(folder, "store.db")
        db = statedb.StateDb(path, SEED)
        db.add_mail("x@orvane.test", "kept", "")
        db.commit()
        db.close()
        db = statedb.StateDb(path, SEED)
        self.assertEqual(len(db.outbox()), 1)
        db.close()
        changed = json.loads(json.dumps(SEED))
        changed["accounts"][0]["password"] = "changed99"
        db = statedb.StateDb(path, changed)
        self.assertEqual((db.outbox(), db.account("demo@orvane.test")["password"]),
                         ([], "changed99"))
        db.close()


class PngEncoderTest(unittest.TestCase):
    def test_chunks_and_pixels_decode(self):
        rows = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)], [(1, 2, 3), (4, 5, 6), (7, 8, 9)]]
        data = pngenc.encode_png(3, 2, rows)
        self.assertEqual(data[:8], pngenc.PNG_SIGNATURE)
        pos, chunks = 8, []
        while pos < len(data):
            length = struct.unpack(">I", data[pos:pos + 4])[0]
            kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
            crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
            self.assertEqual(crc, zlib.crc32(kind + body) & 0xFFFFFFFF, kind)
            chunks.append((kind, body))
            pos += 12 + length
        self.assertEqual([k for k, _ in chunks], [b"IHDR", b"IDAT", b"IEND"])
        self.assertEqual(struct.unpack(">IIBBBBB", chunks[0][1]), (3, 2, 8, 2, 0, 0, 0))
        self.assertEqual(zlib.decompress(chunks[1][1]),
                         b"\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff" + b"\x00" + bytes(range(1, 10)))

    def test_rows_must_match_the_size(self):
        for width, height, rows in ((2, 1, [[(0, 0, 0)]]), (1, 2, [[(0, 0, 0)]]), (0, 1, [[]])):
            with self.subTest(width=width, height=height):
                with self.assertRaises(ValueError):
                    pngenc.encode_png(width, height, rows)


class ProductFilesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="demo-store-files-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_generated_content_matches_the_pattern(self):
        sizes = {"tiny": 100, "odd": 3 * storefiles.PATTERN_PERIOD + 17, "mib": 1 << 20}
        files = storefiles.ProductFiles(self.dir, sizes)
        contents = set()
        for file_id, size in sizes.items():
            with self.subTest(file_id=file_id):
                data = files.ensure(file_id).read_bytes()
                self.assertEqual(data, storefiles.expected_bytes(file_id, 0, size))
                contents.add(data[:100])
        self.assertEqual(len(contents), len(sizes))

    def test_existing_file_is_kept_and_a_short_one_is_rewritten(self):
        files = storefiles.ProductFiles(self.dir, {"f": 5000})
        path = files.ensure("f")
        inode = path.stat().st_ino
        self.assertEqual(files.ensure("f").stat().st_ino, inode)
        path.write_bytes(b"partial")
        self.assertEqual(files.ensure("f").read_bytes(), storefiles.expected_bytes("f", 0, 5000))
        with self.assertRaises(KeyError):
            files.ensure("unknown")


if __name__ == "__main__":
    unittest.main()
