"""The store scripts of the demo store, the web pages the client opens, and the pictures.

Everything here works on plain values (method, path, query, body bytes) and returns a Reply,
so it can be exercised without sockets. Text goes out in Windows-1252, the client's 8-bit
code page. Forms are decoded the way a standard form parser does it ("+" is a space, "%xx" a
byte), like the real store's scripts: a client that sends a value with "%", "&", "+" or "="
unencoded gets that value cut or changed, exactly as it would there.
"""

import hashlib
import html
import json
import random
import secrets
import threading
from dataclasses import dataclass, field
from datetime import date
from decimal import Decimal, InvalidOperation, ROUND_HALF_UP
from pathlib import Path
from urllib.parse import parse_qsl, quote

import pngenc
import statedb

ROW_SEP = "\x02"
FIELD_SEP = "\x01"

CATALOGUE_FIELDS = (
    "productId", "name", "price", "spare3", "description", "summary", "categories",
    "hidden", "spare8", "spare9", "spare10", "spare11", "salePrice", "spare13", "cartCode",
    "spare15", "supportUrl", "spare17", "bundleOffer",
)

# Values for the fields the client keeps but does not interpret.
_SPARE_DEFAULTS = {
    "spare3": "", "spare8": "1", "spare9": "Windows 7 or later", "spare10": "English",
    "spare11": "", "spare13": "0", "spare15": "", "spare17": "",
}

STORE_MODES = ("ok", "doctype", "errversion", "empty", "refused")
# Options of the generated catalogue: "batch" spreads the products over ten categories, "each"
# gives every product a category of its own; with purchases "all" the demo account owns every
# generated product.
BIG_CATEGORIES = ("batch", "each")
BIG_PURCHASES = ("none", "all")
# The generated products' texts: made-up names and one-line texts ("generated"), or the seed's
# own names and words ("seed"), which compress as a real catalogue's prose does.
BIG_TEXTS = ("generated", "seed")
DEMO_EMAIL = "demo@orvane.test"
PAYPAL_MODES = ("ok", "error", "garbage")
NOTIFY_MODES = ("ok", "empty", "ten", "errorpage")

ENCODING = "cp1252"

TERMS_TEXT = (
    "ORVANE TERMS OF SERVICE\r\n"
    "\r\n"
    "1. Your account. You are responsible for keeping your Orvane password secret. One account "
    "is for one person.\r\n"
    "\r\n"
    "2. Purchases. Software bought through the Orvane store is licensed, not sold, to the "
    "account that bought it. You may install it on the computers you use yourself.\r\n"
    "\r\n"
    "3. Downloads. Purchased files can be downloaded again at any time while the vendor offers "
    "them. Keep your account verified to reinstall products.\r\n"
    "\r\n"
    "4. Refunds. Ask the vendor within 14 days of purchase.\r\n"
    "\r\n"
    "5. Privacy. Orvane stores your billing address and order history to process purchases "
    "and never sells them.\r\n"
    "\r\n"
    "This is the demo store: no money changes hands and no e-mail leaves this computer.\r\n"
)


def enc(text: str) -> bytes:
    return text.encode(ENCODING, errors="replace")


def dec(data: bytes) -> str:
    return data.decode(ENCODING, errors="replace")


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/plain; charset=windows-1252"
    headers: list = field(default_factory=list)


def text_reply(text: str, status: int = 200) -> Reply:
    return Reply(status, enc(text))


def html_page(title: str, body_html: str, status: int = 200) -> Reply:
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>%s</title>"
            "<style>body{font-family:Arial,sans-serif;margin:2em;max-width:44em}"
            "h1{color:#1b2a4a}.box{border:1px solid #ccd;padding:1em;background:#f7f8fc}"
            "a.button{display:inline-block;padding:.5em 1.2em;margin:.3em;background:#1b2a4a;"
            "color:#fff;text-decoration:none;border-radius:4px}</style></head>"
            "<body><h1>%s</h1>\n%s\n</body></html>\n"
            % (html.escape(title), html.escape(title), body_html))
    return Reply(status, enc(page), "text/html; charset=windows-1252")


def error_page(status: int) -> Reply:
    names = {400: "Bad Request", 403: "Forbidden", 404: "Not Found",
             500: "Internal Server Error", 503: "Service Unavailable"}
    name = names.get(status, "Error")
    return html_page("%d %s" % (status, name),
                     "<p>The server could not complete the request.</p>", status)


def money(value: Decimal) -> str:
    return str(value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def parse_money(text: str):
    """Decimal of a price text ("19.99", "$32.09"), or None when it is not a number."""
    text = text.strip()
    if text.startswith("$"):
        text = text[1:]
    try:
        value = Decimal(text)
    except InvalidOperation:
        return None
    return value if value.is_finite() else None


class Form:
    """Fields of a form body and query string, decoded by the standard parser. The first
    occurrence of a key wins, the body before the query. Bytes are read as Latin-1 by the
    parser and turned into text of the client's code page here."""

    def __init__(self, query: str = "", body: bytes = b""):
        self._values = {}
        for source in (body.decode("latin-1"), query):
            for key, value in parse_qsl(source, keep_blank_values=True, encoding="latin-1"):
                self._values.setdefault(_code_page(key), _code_page(value))

    def __contains__(self, key):
        return key in self._values

    def get(self, key: str, default: str = "") -> str:
        return self._values.get(key, default)


def _code_page(latin1_text: str) -> str:
    """Text whose characters are bytes (Latin-1), read as Windows-1252."""
    return dec(latin1_text.encode("latin-1"))


def luhn_ok(number: str) -> bool:
    if not number.isdigit():
        return False
    total = 0
    for i, ch in enumerate(reversed(number)):
        d = int(ch)
        if i % 2 == 1:
            d *= 2
            if d > 9:
                d -= 9
        total += d
    return total % 10 == 0


class Store:
    """The store: the seed (read-only), the state that changes at run time, kept in SQLite
    (accounts, purchases, PayPal sessions, orders, mails; see statedb.py), and the switches,
    kept in memory. reset() restores both."""

    def __init__(self, seed: dict, pictures_dir, plain_base: str, db_path=":memory:"):
        self.seed = seed
        self.plain_base = plain_base.rstrip("/")
        self.vendor = seed["vendor"]
        self.file_sizes = dict(seed.get("files", {}))
        self.products = [self._expand(p) for p in seed["catalogue"]]
        self._by_id = {}
        for p in self.products:
            self._by_id.setdefault(p["productId"].lower(), p)
        self.pictures_dir = Path(pictures_dir)
        self._picture_cache = {}
        self._logo = pngenc.make_logo()
        self.lock = threading.RLock()
        self.db = statedb.StateDb(db_path, seed)
        # The generated catalogue's reply and the generated purchase rows, made once per setting:
        # 50,000 rows take the store half a second, which is no part of a client's start-up.
        self._generated_replies = {}
        self.reset_switches()

    # ----- state -----

    def _expand(self, product: dict) -> dict:
        p = dict(product)
        for key, value in p.items():
            if isinstance(value, str):
                p[key] = value.replace("{plain}", self.plain_base)
        return p

    def reset(self):
        with self.lock:
            self.db.reset()
            self.reset_switches()

    def reset_switches(self):
        with self.lock:
            self.mode = "ok"
            self.paypal_mode = "ok"
            self.catalogue_kind = "seed"
            self.big_count = 0
            self.big_categories = "batch"
            self.big_purchases = "none"
            self.big_texts = "generated"
            note = self.seed.get("notification") or {}
            self.notification_id = note.get("id")
            self.notification_text = note.get("text", "")
            self.notify_mode = "ok"
            self.versions = {}
            self.file_sizes = dict(self.seed.get("files", {}))

    def snapshot(self) -> dict:
        with self.lock:
            return {
                "store": {"mode": self.mode, "catalog": self.catalogue_kind,
                          "n": self.big_count, "categories": self.big_categories,
                          "purchases": self.big_purchases, "texts": self.big_texts,
                          "paypal": self.paypal_mode},
                "notification": {"id": self.notification_id, "text": self.notification_text,
                                 "mode": self.notify_mode},
                "versions": dict(self.versions),
                "accounts": {
                    a["email"].lower(): {"verified": a["verified"], "password": a["password"],
                                         "purchases": [p["productId"] for p in a["purchases"]]}
                    for a in self.db.accounts()},
                "paypalSessions": self.db.sessions(),
                "orders": self.db.orders(),
                "outbox": self.db.outbox(),
            }

    def set_store_switch(self, mode=None, catalog=None, n=None, paypal=None, categories=None,
                         purchases=None, texts=None):
        """Changes the given switches. catalog=big takes n and the options categories,
        purchases and texts (each back to its default when left out); the options need
        catalog=big."""
        if catalog != "big" and (categories, purchases, texts) != (None, None, None):
            raise ValueError("categories, purchases and texts go with catalog=big")
        if categories is not None and categories not in BIG_CATEGORIES:
            raise ValueError("categories must be one of " + ", ".join(BIG_CATEGORIES))
        if purchases is not None and purchases not in BIG_PURCHASES:
            raise ValueError("purchases must be one of " + ", ".join(BIG_PURCHASES))
        if texts is not None and texts not in BIG_TEXTS:
            raise ValueError("texts must be one of " + ", ".join(BIG_TEXTS))
        with self.lock:
            if mode is not None:
                if mode not in STORE_MODES:
                    raise ValueError("store mode must be one of " + ", ".join(STORE_MODES))
                self.mode = mode
            if paypal is not None:
                if paypal not in PAYPAL_MODES:
                    raise ValueError("paypal must be one of " + ", ".join(PAYPAL_MODES))
                self.paypal_mode = paypal
            if catalog is not None:
                if catalog == "seed":
                    self.catalogue_kind, self.big_count = "seed", 0
                    self.big_categories, self.big_purchases = "batch", "none"
                    self.big_texts = "generated"
                elif catalog == "big":
                    count = 1000 if n is None else int(n)
                    if not 0 <= count <= 100000:
                        raise ValueError("n must be between 0 and 100000")
                    self.catalogue_kind, self.big_count = "big", count
                    self.big_categories = categories or "batch"
                    self.big_purchases = purchases or "none"
                    self.big_texts = texts or "generated"
                else:
                    raise ValueError("catalog must be seed or big")

    _KEEP = object()

    def set_notification(self, notification_id=_KEEP, text=None, mode=None):
        """Changes what is given: the id (None withdraws the notification), the text, and the
        mode (ok: the notification; empty: an empty reply; ten: exactly the ten characters of
        the number; errorpage: an HTML error page with status 500)."""
        with self.lock:
            if mode is not None:
                if mode not in NOTIFY_MODES:
                    raise ValueError("notify mode must be one of " + ", ".join(NOTIFY_MODES))
                self.notify_mode = mode
            if notification_id is not self._KEEP:
                self.notification_id = notification_id
            if text is not None:
                self.notification_text = text

    def set_file_size(self, file_id: str, size: int):
        """The size the purchases and file-id replies give for a file (a new release of it)."""
        with self.lock:
            if file_id not in self.file_sizes:
                raise ValueError("unknown file " + file_id)
            self.file_sizes[file_id] = size

    def set_version(self, product_id: str, version: str):
        with self.lock:
            if self.product(product_id) is None:
                raise ValueError("unknown product " + product_id)
            self.versions[product_id.lower()] = version

    def mail(self, to: str, subject: str, link: str = ""):
        self.db.add_mail(to, subject, link)

    # ----- lookups -----

    def product(self, product_id: str):
        return self._by_id.get(product_id.lower())

    def account(self, email: str):
        return self.db.account(email)

    def login(self, email: str, password: str):
        account = self.account(email)
        if account is None or account["password"] != password:
            return None
        return account

    def owned_purchase(self, account, product_id: str):
        for purchase in account["purchases"]:
            if purchase["productId"].lower() == product_id.lower() and not purchase.get("voucher"):
                return purchase
        return None

    def file_size(self, file_id: str) -> int:
        return int(self.file_sizes.get(file_id, 0))

    def product_files(self, product) -> list:
        return ((product or {}).get("download") or {}).get("files", [])

    def available_version(self, product) -> str:
        if product is None:
            return ""
        return self.versions.get(product["productId"].lower(),
                                 (product.get("download") or {}).get("version", ""))

    # ----- routing -----

    def route(self, method: str, path: str, query: str, body: bytes) -> Reply:
        p = path.lower()  # the store's web server ignores letter case in paths
        form = Form(query, body)
        scripts = {
            "/orvanepurchase1.asp": self.purchase_script,
            "/orvanecoupon1.asp": self.coupon_script,
            "/cgi-bin/orvaneprocess1.asp": self.process_script,
            "/orvanegetfile.asp": self.getfile_script,
            "/orvaneaccount.asp": self.account_script,
            "/orvaneterms.asp": lambda f: text_reply(TERMS_TEXT),
        }
        with self.lock:
            try:
                reply = self._route(p, path, form, scripts)
            except BaseException:
                self.db.rollback()
                raise
            self.db.commit()
            return reply

    def _route(self, p, path, form, scripts) -> Reply:
        if p in scripts:
            return scripts[p](form)
        if p == "/orvanepaypal1.asp":
            if "mode" not in form and "session" in form:
                return self.paypal_page(form)
            return self.paypal_script(form)
        if p == "/lostpwd.asp":
            return self.lost_password_page(form)
        if p == "/view.asp":
            return self.view_page(form)
        if p == "/verify.asp":
            return self.verify_page(form)
        if p.startswith("/support/"):
            return self.support_page(path[len("/support/"):])
        picture = self.picture(p)
        if picture is not None:
            return picture
        return error_page(404)

    # ----- catalogue, purchases, notification -----

    def purchase_script(self, form: Form) -> Reply:
        action = form.get("action")
        if action == "catalog":
            return self.catalogue(form)
        if action == "getpurchases":
            return self.purchases(form)
        if action == "tamonotify":
            return self.notification(form)
        return text_reply("Error: unknown action")

    def catalogue_rows(self):
        if self.catalogue_kind == "big":
            return [self.generated_row(i, self.big_categories, self.big_seed_texts())
                    for i in range(1, self.big_count + 1)]
        return [[p.get(name, _SPARE_DEFAULTS.get(name, "")) if name != "hidden"
                 else p.get("hidden", "No") for name in CATALOGUE_FIELDS]
                for p in self.products]

    def big_seed_texts(self):
        """The seed's texts for the generated products, when they are to carry them."""
        return SeedTexts(self.products) if self.big_texts == "seed" else None

    @staticmethod
    def generated_row(i: int, categories: str = "batch", texts=None):
        """Catalogue fields of generated product i: in one of ten categories ("batch") or in a
        category of its own ("each"); with `texts` (SeedTexts), named and described in the
        seed's words."""
        row = dict(_SPARE_DEFAULTS)
        row.update({
            "productId": "gen%05d" % i,
            "name": "Generated Product %05d" % i,
            "price": "%d.99" % (1 + i % 40),
            "description": "Generated product number %d." % i,
            "summary": "Product %d of the large test catalogue." % i,
            "categories": ("Batch %02d,Generated" % (1 + i % 10) if categories == "batch"
                           else "Category %05d" % i),
            "hidden": "No",
            "salePrice": "%d.49" % (i % 40) if i % 7 == 0 else "",
            "cartCode": "US",
            "supportUrl": "",
            "bundleOffer": "",
        })
        if texts is not None:
            row.update(texts.product(i))
        return [row[name] for name in CATALOGUE_FIELDS]

    def catalogue(self, form: Form) -> Reply:
        if self.mode == "doctype":
            return Reply(200, b"<!DOCTYPE html>\n<html><head><title>Store maintenance</title>"
                              b"</head><body><h1>The store is down for maintenance</h1>"
                              b"</body></html>\n", "text/html")
        if self.mode == "errversion":
            return text_reply("err:version")
        if self.mode == "empty":
            return text_reply("")
        if self.mode == "refused" or form.get("vendorid") != self.vendor["id"]:
            return text_reply("Error:1 unknown vendor")
        wanted = form.get("productid")
        if self.catalogue_kind == "big" and not wanted:
            return Reply(200, self._generated("catalogue", self.big_count,
                                              (self.big_categories, self.big_texts)))
        rows = self.catalogue_rows()
        if wanted:
            rows = [r for r in rows if r[0].lower() == wanted.lower()]
        header = FIELD_SEP.join(CATALOGUE_FIELDS)
        return text_reply(ROW_SEP.join([header] + [FIELD_SEP.join(r) for r in rows]))

    def display_name(self, account) -> str:
        return "%s %s" % (account["firstName"], account["lastName"])

    @staticmethod
    def licence_key(account, product_id: str) -> str:
        key = hashlib.sha1(("%s/%s" % (account["email"], product_id)).encode())
        return "TS-" + key.hexdigest()[:8].upper()

    def purchase_row(self, account, purchase) -> str:
        product = self.product(purchase["productId"])
        files = self.product_files(product)
        if purchase.get("voucher"):
            files_text, size, version = "VOUCHER", "0", ""
        else:
            version = self.available_version(product)
            if len(files) == 1:
                files_text = files[0]["name"]
                size = str(self.file_size(files[0]["fileId"]))
            else:
                files_text = "/".join("%s:%d" % (f["name"], self.file_size(f["fileId"]))
                                      for f in files)
                size = str(sum(self.file_size(f["fileId"]) for f in files))
        name = purchase.get("name") or (product["name"] if product else purchase["productId"])
        cart_code = purchase.get("cartCode") or (product or {}).get("cartCode", "US")
        fields = [
            purchase["productId"], name, files_text, version, size,
            purchase.get("date", "2024-01-01"), self.vendor["id"],
            self.licence_key(account, purchase["productId"]), "1",
            cart_code, "USD", purchase["ownedPrice"], "no", purchase["orderNumber"],
        ]
        return "*".join(fields)

    def purchases(self, form: Form) -> Reply:
        if form.get("vendorid") != self.vendor["id"]:
            return text_reply("Error: unknown vendor")
        account = self.login(form.get("email"), form.get("password"))
        if account is None:
            return text_reply("Error:1 invalid login")
        if account.get("purchasesReply"):
            return text_reply(account["purchasesReply"])
        header = [self.display_name(account), account["id"], account["taxRate"],
                  "1" if account["verified"] else "0"]
        if not account["purchases"] and not self.owns_generated(account):
            # A verified account without purchases gets the "Error: 2" answer; an unverified
            # one (a new account) logs in with a success row and no purchase rows.
            if account["verified"]:
                return text_reply("*".join(["Error: 2"] + header))
            return text_reply("*".join(["success"] + header))
        # Each purchase row follows a "|" and starts on a line of its own; the client
        # drops that first character.
        rows = ["*".join(["success"] + header)]
        rows += ["\n" + self.purchase_row(account, p) for p in account["purchases"]]
        reply = enc("|".join(rows))
        if self.owns_generated(account):
            reply += self._generated("purchases", self.big_count,
                                     (account["email"], self.big_texts))
        return Reply(200, reply)

    def owns_generated(self, account) -> bool:
        """Whether the account owns the generated catalogue: the demo account, with purchases=all."""
        return (self.catalogue_kind == "big" and self.big_purchases == "all"
                and account["email"].lower() == DEMO_EMAIL)

    def _generated(self, what, count, options) -> bytes:
        """The generated catalogue reply (options: its categories and texts), or the purchase
        rows of the generated products with their leading separators (options: the owner's
        e-mail and the texts)."""
        made = self._generated_replies.get(what)
        if made is None or made[0] != (count, options):
            first, kind = options
            texts = SeedTexts(self.products) if kind == "seed" else None
            if what == "catalogue":
                rows = [FIELD_SEP.join(CATALOGUE_FIELDS)] + [
                    FIELD_SEP.join(self.generated_row(i, first, texts)) for i in range(1, count + 1)]
                text = ROW_SEP.join(rows)
            else:
                text = "".join("|\n" + self.generated_purchase_row({"email": first}, i, texts)
                               for i in range(1, count + 1))
            made = ((count, options), enc(text))
            self._generated_replies[what] = made  # the last setting of each is kept
        return made[1]

    def generated_purchase_row(self, account, i: int, texts=None) -> str:
        """The purchases row of generated product i: one 1 MiB file, version 1.0, bought at its
        price. Listed only; the store serves no file for it."""
        product_id = "gen%05d" % i
        name = texts.name(i) if texts else "Generated Product %05d" % i
        fields = [
            product_id, name, "%s.zip" % product_id, "1.0", "1048576",
            "2024-01-01", self.vendor["id"], self.licence_key(account, product_id), "1", "US",
            "USD", "%d.99" % (1 + i % 40), "no", "G%05d" % i,
        ]
        return "*".join(fields)

    def notification(self, form: Form) -> Reply:
        if self.notify_mode == "errorpage":
            return error_page(500)
        if (self.notify_mode == "empty" or form.get("vendorid") != self.vendor["id"]
                or self.notification_id is None):
            return text_reply("")
        number = "%10d" % int(self.notification_id)
        return text_reply(number if self.notify_mode == "ten" else number + self.notification_text)

    # ----- coupons -----

    def coupon_script(self, form: Form) -> Reply:
        account = self.login(form.get("email"), form.get("password"))
        if account is None:
            return text_reply("failed|Your Orvane login could not be verified.")
        if form.get("vendorid") != self.vendor["id"]:
            return text_reply("failed|This store does not offer coupons.")
        product_id = form.get("productid")
        product = self.product(product_id)
        if product is None:
            return text_reply("failed|We could not find the selected product.")
        if product_id.lower().startswith("bndl-"):
            return text_reply("failed|We cannot apply coupons to bundles.")
        code = form.get("coupon")
        if code == "auto":
            for offer in self.seed.get("autoCoupons", []):
                if offer["productId"].lower() != product_id.lower():
                    continue
                needed = offer.get("requiresOwned")
                if needed and self.owned_purchase(account, needed) is None:
                    continue
                return text_reply("success|%s*%s" % (offer["price"], offer.get("code", "")))
            return text_reply("failed|We found no upgrade discount for this product.")
        coupon = self.seed.get("coupons", {}).get(code.upper())
        if coupon is None:
            return text_reply("failed|We could not find the coupon code you entered.")
        if "reply" in coupon:
            return text_reply(coupon["reply"])
        allowed = coupon.get("products")
        if allowed and product_id.lower() not in [a.lower() for a in allowed]:
            return text_reply("failed|We could not apply this coupon to the selected product.")
        if "price" in coupon:
            return text_reply("success|" + coupon["price"])
        base = parse_money(product["price"])
        sale = parse_money(product.get("salePrice", ""))
        if base is None:
            return text_reply("failed|We could not apply this coupon to the selected product.")
        if sale is not None and sale < base:
            base = sale
        new_price = base * (100 - Decimal(coupon["percent"])) / 100
        return text_reply("success|" + money(new_price))

    # ----- checkout -----

    @staticmethod
    def parse_product_list(raw: str):
        """Item records of the product list. The form parser has already undone the encoding
        of the names inside it ("Harbor+Lights" arrives as "Harbor Lights")."""
        items = []
        for record in raw.split("*"):
            if not record:
                continue
            parts = record.split("|")
            if len(parts) < 8:
                return None
            items.append({
                "productId": parts[0], "name": parts[1], "price": parts[2],
                "link": parts[3], "tax": parts[4], "vendorId": parts[5],
                "vendorName": parts[6], "cartCode": parts[7],
            })
        return items

    def _vendor_ok(self, form: Form) -> bool:
        return (form.get("vendorid") == self.vendor["id"]
                and form.get("vendorpwd") == self.vendor["password"])

    def _checkout_items(self, form: Form, account):
        """(items, None) when the order can be charged, else (None, error reply)."""
        if not account["verified"]:
            return None, text_reply("Error: Please verify your Orvane account before "
                                    "purchasing. Check your email for the verification link.")
        items = self.parse_product_list(form.get("productlist"))
        if items is None:
            return None, text_reply("Error: The cart could not be read. Please try again.")
        if not items:
            return None, text_reply("Error: Your cart is empty.")
        for item in items:
            if self.owned_purchase(account, item["productId"]) is not None:
                return None, text_reply("Error: You already own %s." % item["name"])
        total = parse_money(form.get("total"))
        summed = Decimal(0)
        for item in items:
            price, tax = parse_money(item["price"]), parse_money(item["tax"] or "0")
            if price is None or tax is None:
                return None, text_reply("Error: The cart could not be read. Please try again.")
            summed += price + tax
        if total is None or abs(total - summed) > Decimal("0.01"):
            return None, text_reply("Error: Total mismatch")
        return items, None

    def _approve(self, account, items, payment: str, form: Form) -> Reply:
        order = "A%d" % self.db.take_number("next_order")
        today = date.today().isoformat()
        for item in items:
            if self.product(item["productId"]) is None:
                continue
            self.db.add_purchase(account["id"], {
                "productId": item["productId"], "orderNumber": order,
                "ownedPrice": item["price"], "date": today, "cartCode": item["cartCode"]})
        self.db.add_order({"order": order, "email": account["email"], "payment": payment,
                           "items": items, "total": form.get("total"),
                           "taxrate": form.get("taxrate"), "gift": form.get("gift")})
        return text_reply("approved|" + order)

    def process_script(self, form: Form) -> Reply:
        if form.get("action") != "purchase":
            return text_reply("Error: Unknown action.")
        if not self._vendor_ok(form):
            return text_reply("Error: The vendor login was refused.")
        account = self.login(form.get("email"), form.get("password"))
        if account is None:
            return text_reply("Error: Your Orvane login could not be verified. Please log in again.")
        items, refusal = self._checkout_items(form, account)
        if refusal is not None:
            return refusal
        if form.get("paypal") == "yes":
            token = form.get("cardnum")
            session = self.db.session(token)
            if session is None or session["email"].lower() != account["email"].lower():
                return text_reply("Error: Your PayPal session has expired. "
                                  "Please start a new PayPal session.")
            if session["state"] == "cancelled":
                return text_reply("Error: The PayPal payment was cancelled in the browser.")
            if session["state"] == "used":
                return text_reply("Error: This PayPal session has already been used.")
            if session["state"] != "approved":
                return text_reply("Error: The PayPal payment has not been approved yet. Log in "
                                  "to PayPal in your browser and approve it, then try again.")
            self.db.set_session_state(token, "used")
            return self._approve(account, items, "paypal:" + token, form)
        number = form.get("cardnum")
        ccv = form.get("ccv")
        if not (ccv.isdigit() and 3 <= len(ccv) <= 4):
            return text_reply("Error: The security code (CCV) must be 3 or 4 digits.")
        expiry = form.get("expdate")
        if not (len(expiry) == 4 and expiry.isdigit() and 1 <= int(expiry[:2]) <= 12):
            return text_reply("Declined: invalid expiry date")
        today = date.today()
        if (2000 + int(expiry[2:]), int(expiry[:2])) < (today.year, today.month):
            return text_reply("Declined: card expired")
        rule = self.seed.get("cards", {}).get(number)
        if rule is not None and "reply" in rule:
            return text_reply(rule["reply"])
        if rule is None and not luhn_ok(number):
            return text_reply("Declined: invalid card number")
        reply = self._approve(account, items, "card:" + number[-4:], form)
        if rule is not None and rule.get("receipt"):
            # An approval whose order reference runs on: a long receipt id after the number.
            reply = text_reply(dec(reply.body) + "/" + rule["receipt"] * 4)
        return reply

    # ----- PayPal -----

    def paypal_script(self, form: Form) -> Reply:
        if form.get("mode") != "setexp":
            return text_reply("Error: Unknown PayPal request.")
        if self.paypal_mode == "error":
            return text_reply("Error: vendor not enabled for PayPal")
        if self.paypal_mode == "garbage":
            return text_reply("PAYPAL GATEWAY TIMEOUT")
        if not self._vendor_ok(form):
            return text_reply("Error: The vendor login was refused.")
        account = self.login(form.get("email"), form.get("password"))
        if account is None:
            return text_reply("Error: Your Orvane login could not be verified. Please log in again.")
        items, refusal = self._checkout_items(form, account)
        if refusal is not None:
            return refusal
        token = "EC" + secrets.token_hex(7).upper()
        self.db.add_session(token, {"email": account["email"], "total": form.get("total"),
                                    "currency": form.get("curtype"), "state": "open",
                                    "items": [(i["name"], i["price"]) for i in items]})
        return text_reply("ok|" + token)

    def paypal_page(self, form: Form) -> Reply:
        token = form.get("session")
        session = self.db.session(token)
        if session is None:
            return html_page("PayPal session not found",
                             "<p>This PayPal session does not exist or has expired. "
                             "Start a new one from the store client.</p>", 404)
        decision = form.get("approve")
        if decision in ("yes", "no") and session["state"] == "open":
            session["state"] = "approved" if decision == "yes" else "cancelled"
            self.db.set_session_state(token, session["state"])
        if session["state"] == "approved":
            return html_page("Payment approved",
                             "<p>Thank you. Return to the Orvane Tamo-Agent and press "
                             "<b>2. Complete PayPal Purchase</b>.</p>")
        if session["state"] == "cancelled":
            return html_page("Payment cancelled", "<p>You cancelled this PayPal payment.</p>")
        if session["state"] == "used":
            return html_page("Payment complete", "<p>This payment has been completed.</p>")
        rows = "".join("<tr><td>%s</td><td>$%s</td></tr>" % (html.escape(n), html.escape(p))
                       for n, p in session["items"])
        link = "/orvanepaypal1.asp?session=" + quote(token)
        return html_page(
            "PayPal (demo) - %s" % self.vendor["name"],
            "<div class=\"box\"><p>Logged in as <b>%s</b></p><table>%s</table>"
            "<p>Total: <b>%s %s</b></p></div>"
            "<p><a class=\"button\" id=\"approve\" href=\"%s&approve=yes\">Approve payment</a>"
            "<a class=\"button\" id=\"cancel\" href=\"%s&approve=no\">Cancel</a></p>"
            % (html.escape(session["email"]), rows, html.escape(session["total"]),
               html.escape(session["currency"]), link, link))

    # ----- file ids -----

    def getfile_script(self, form: Form) -> Reply:
        if form.get("vid") != self.vendor["id"] or form.get("vpwd") != self.vendor["password"]:
            return text_reply("Error: The vendor login was refused.")
        account = self.login(form.get("login"), form.get("password"))
        if account is None:
            return text_reply("Error: Your Orvane login could not be verified.")
        pid = form.get("pid")
        base, index = pid, None
        if ":" in pid:
            base, _, index_text = pid.rpartition(":")
            if not index_text.isdigit():
                return text_reply("Error: No such file for this product.")
            index = int(index_text)
        if not base or self.owned_purchase(account, base) is None:
            return text_reply("Error: This product is not in your library.")
        files = self.product_files(self.product(base))
        if index is None:
            if len(files) != 1:
                return text_reply("Error: Please choose one file of this product.")
            index = 0
        if index >= len(files):
            return text_reply("Error: No such file for this product.")
        chosen = files[index]
        return text_reply("ok|%s|%s|%d|%s" % (pid, chosen["name"],
                                              self.file_size(chosen["fileId"]),
                                              chosen["fileId"]))

    # ----- accounts -----

    @staticmethod
    def verification_code(email: str) -> str:
        return hashlib.sha1(("verify:" + email.lower()).encode()).hexdigest()[:10]

    def verification_link(self, email: str) -> str:
        return "%s/verify.asp?email=%s&code=%s" % (self.plain_base, quote(email),
                                                   self.verification_code(email))

    def account_script(self, form: Form) -> Reply:
        action = form.get("action")
        if action == "view":
            account = self.login(form.get("login"), form.get("password"))
            if account is None:
                return text_reply("Error:1 invalid login")
            return text_reply(FIELD_SEP.join([
                account["id"], account["firstName"], account["lastName"], account["street"],
                account["city"], account["state"], account["zip"], account["country"],
                account["userName"]]))
        if action == "new":
            return self.new_account(form)
        if action == "update":
            return self.update_account(form)
        if action == "resend":
            account = self.account(form.get("email"))
            if account is None:
                return text_reply("Error: No account uses this email address.")
            if account["verified"]:
                return text_reply("Error: This account is already verified.")
            self.mail(account["email"], "Verify your Orvane account",
                      self.verification_link(account["email"]))
            return text_reply("success")
        return text_reply("Error: Unknown action.")

    _ACCOUNT_FIELDS = (("Name", "firstName", "First Name"), ("LastName", "lastName", "Last Name"),
                       ("Address1", "street", "Street Address"), ("City", "city", "City"),
                       ("StateProv", "state", "State/Province"), ("Zipcode", "zip", "Zip Code"),
                       ("UserName", "userName", "User Name"), ("Country", "country", "Country"))

    def _read_account_fields(self, form: Form):
        values = {}
        for key, name, label in self._ACCOUNT_FIELDS:
            value = form.get(key)
            if len(value.strip()) < 2:
                return None, text_reply("Error: Please fill in the field %s." % label)
            values[name] = value
        email = form.get("Email")
        if "@" not in email or "." not in email.split("@")[-1]:
            return None, text_reply("Error: Please enter a valid email address.")
        values["email"] = email
        return values, None

    def new_account(self, form: Form) -> Reply:
        values, refusal = self._read_account_fields(form)
        if refusal is not None:
            return refusal
        if self.account(values["email"]) is not None:
            return text_reply("Error: An account with this email address already exists.")
        password = form.get("Password1")
        if len(password) < 8:
            return text_reply("Error: Your password must be at least 8 characters long.")
        rates = self.seed.get("taxRates", {})
        account = dict(values, id=str(self.db.take_number("next_account_id")),
                       password=password,
                       taxRate=rates.get(values["country"], rates.get("default", "0.0000")),
                       verified=False)
        self.db.insert_account(account)
        self.mail(values["email"], "Verify your Orvane account",
                  self.verification_link(values["email"]))
        return text_reply("success")

    def update_account(self, form: Form) -> Reply:
        account = self.account(form.get("login"))
        if account is None:
            return text_reply("Error: No account uses this email address.")
        if account["password"] != form.get("Password"):
            return text_reply("Error: Your current password is not correct.")
        values, refusal = self._read_account_fields(form)
        if refusal is not None:
            return refusal
        new_email = values["email"]
        other = self.account(new_email)
        if other is not None and other["id"] != account["id"]:
            return text_reply("Error: An account with this email address already exists.")
        new_password = form.get("Password1")
        if new_password and len(new_password) < 8:
            return text_reply("Error: Your password must be at least 8 characters long.")
        account.update(values)
        if new_password:
            account["password"] = new_password
        self.db.save_account(account)
        return text_reply("success")

    # ----- web pages -----

    def lost_password_page(self, form: Form) -> Reply:
        email = form.get("email")
        if email:
            if self.account(email) is not None:
                self.mail(email, "Reset your Orvane password",
                          "%s/lostpwd.asp?reset=%s" % (self.plain_base, quote(email)))
            return html_page("Check your email",
                             "<p>If an Orvane account uses <b>%s</b>, we have sent it a link "
                             "to choose a new password.</p>" % html.escape(email))
        return html_page("Forgot your password?",
                         "<form method=\"get\" action=\"/lostpwd.asp\"><p>Enter the email "
                         "address of your Orvane account:</p><p><input name=\"email\" "
                         "size=\"40\"> <button type=\"submit\">Send reset link</button></p>"
                         "</form>")

    def view_page(self, form: Form) -> Reply:
        if form.get("page") == "tos":
            paragraphs = "".join("<p>%s</p>" % html.escape(p)
                                 for p in TERMS_TEXT.split("\r\n\r\n")[1:])
            return html_page("Orvane Terms of Service", paragraphs)
        return error_page(404)

    def verify_page(self, form: Form) -> Reply:
        email = form.get("email")
        account = self.account(email)
        if account is None or form.get("code") != self.verification_code(email):
            return html_page("Invalid link", "<p>This verification link is not valid.</p>", 404)
        account["verified"] = True
        self.db.save_account(account)
        return html_page("Account verified",
                         "<p>Thank you, your Orvane account <b>%s</b> is verified. Return to "
                         "the store client and press <b>Yes, I Verified my Account</b>.</p>"
                         % html.escape(account["email"]))

    def support_page(self, slug: str) -> Reply:
        product = self.product(slug)
        title = "Support: " + (product["name"] if product else slug)
        return html_page(title, "<p>Frequently asked questions, downloads and contact details "
                                "for this product.</p>")

    # ----- pictures -----

    def _picture_file(self, name: str):
        if name not in self._picture_cache:
            path = self.pictures_dir / name
            self._picture_cache[name] = path.read_bytes() if path.is_file() else None
        return self._picture_cache[name]

    def picture(self, lower_path: str):
        vendor_prefix = "/vendors/%s/" % self.vendor["id"].lower()
        if lower_path == vendor_prefix + "logo_s.png":
            return Reply(200, self._logo, "image/png")
        name = None
        if lower_path == "/legacy.jpg":
            name = "legacy.jpg"
        elif lower_path.startswith(vendor_prefix) and lower_path.endswith("/product_main.jpg"):
            product_id = lower_path[len(vendor_prefix):-len("/product_main.jpg")]
            product = self.product(product_id)
            if product is not None:
                name = product.get("picture")
            elif (self.catalogue_kind == "big" and product_id.startswith("gen")
                  and product_id[3:].isdigit() and 1 <= int(product_id[3:]) <= self.big_count):
                name = "generic.jpg"
        if not name:
            return None
        data = self._picture_file(name)
        return Reply(200, data, "image/jpeg") if data is not None else None


class SeedTexts:
    """Names and texts for generated products from the seed's own: product i is named after a
    seed product with its number, and its description and summary are as many words as that
    product's, drawn from all the seed's descriptions and summaries by a generator seeded with
    i. Repeating the seed's texts as they are would repeat within a few kilobytes, which gzip
    shrinks far more than a real catalogue's prose; words in another order each time compress
    about as such prose does (3 to 4 times)."""

    def __init__(self, products):
        self.products = [p for p in products if p.get("name")]
        self.words = [w for p in self.products
                      for w in (p.get("description", "") + " " + p.get("summary", "")).split()]

    def base(self, i: int) -> dict:
        return self.products[(i - 1) % len(self.products)]

    def name(self, i: int) -> str:
        return "%s %05d" % (self.base(i)["name"][:90], i)

    def product(self, i: int) -> dict:
        base = self.base(i)
        draw = random.Random(i)

        def words_like(text):
            return " ".join(draw.choice(self.words) for _ in range(max(1, len(text.split()))))

        return {"name": self.name(i),
                "description": words_like(base.get("description", "")),
                "summary": words_like(base.get("summary", ""))}


def load_seed(path) -> dict:
    with open(path, encoding="utf-8") as f:
        return json.load(f)
