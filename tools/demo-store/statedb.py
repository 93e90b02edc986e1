"""The demo store's changing state in SQLite: accounts and their purchases, orders, PayPal
sessions, the mail outbox and the counters for order numbers and account ids.

The database is a file in the state folder, so purchases, new accounts and sessions survive a
restart of the store process like on a real store. It is filled from the seed when it is new
(or was made from another seed) and again by reset(). One connection is shared by all
listener threads; the caller serialises access (the store holds its lock around every use) and
calls commit() after each request.
"""

import hashlib
import json
import sqlite3

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    password TEXT NOT NULL,
    first_name TEXT NOT NULL, last_name TEXT NOT NULL, street TEXT NOT NULL,
    city TEXT NOT NULL, state TEXT NOT NULL, zip TEXT NOT NULL, country TEXT NOT NULL,
    user_name TEXT NOT NULL,
    tax_rate TEXT NOT NULL,
    verified INTEGER NOT NULL,
    purchases_reply TEXT
);
CREATE TABLE IF NOT EXISTS purchases (
    n INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    product_id TEXT NOT NULL,
    name TEXT,
    order_number TEXT NOT NULL,
    owned_price TEXT NOT NULL,
    date TEXT NOT NULL,
    cart_code TEXT,
    voucher INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS orders (
    n INTEGER PRIMARY KEY AUTOINCREMENT,
    order_number TEXT NOT NULL,
    email TEXT NOT NULL,
    payment TEXT NOT NULL,
    items TEXT NOT NULL,
    total TEXT NOT NULL,
    tax_rate TEXT NOT NULL,
    gift TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS paypal_sessions (
    token TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    total TEXT NOT NULL,
    currency TEXT NOT NULL,
    state TEXT NOT NULL,
    used INTEGER NOT NULL DEFAULT 0,
    items TEXT NOT NULL,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS outbox (
    n INTEGER PRIMARY KEY AUTOINCREMENT,
    recipient TEXT NOT NULL,
    subject TEXT NOT NULL,
    link TEXT NOT NULL
);
"""

# Account dictionary keys (as in the seed) and their columns.
_ACCOUNT_COLUMNS = (
    ("id", "id"), ("email", "email"), ("password", "password"),
    ("firstName", "first_name"), ("lastName", "last_name"), ("street", "street"),
    ("city", "city"), ("state", "state"), ("zip", "zip"), ("country", "country"),
    ("userName", "user_name"), ("taxRate", "tax_rate"), ("verified", "verified"),
    ("purchasesReply", "purchases_reply"),
)

FIRST_ACCOUNT_ID = 20000


def seed_digest(seed: dict) -> str:
    return hashlib.sha256(json.dumps(seed, sort_keys=True).encode("utf-8")).hexdigest()


class StateDb:
    def __init__(self, path, seed: dict):
        self.seed = seed
        self.db = sqlite3.connect(str(path), check_same_thread=False)
        self.db.row_factory = sqlite3.Row
        if str(path) != ":memory:":
            self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=NORMAL")
        self.db.executescript(SCHEMA)
        if self._meta("seed") != seed_digest(seed):
            self.reset()

    # ----- seeding -----

    def reset(self):
        """Every table back to the seed."""
        for table in ("purchases", "accounts", "orders", "paypal_sessions", "outbox", "meta"):
            self.db.execute("DELETE FROM " + table)
        self.db.execute("DELETE FROM sqlite_sequence")
        for account in self.seed["accounts"]:
            self.insert_account(account)
            for purchase in account.get("purchases", []):
                self.add_purchase(account["id"], purchase)
        self._set_meta("next_order", int(self.seed.get("firstOrderNumber", 10100)))
        self._set_meta("next_account_id", FIRST_ACCOUNT_ID)
        self._set_meta("seed", seed_digest(self.seed))
        self.commit()

    def commit(self):
        self.db.commit()

    def rollback(self):
        self.db.rollback()

    def close(self):
        self.db.close()

    def _meta(self, key):
        row = self.db.execute("SELECT value FROM meta WHERE key = ?", (key,)).fetchone()
        return None if row is None else row["value"]

    def _set_meta(self, key, value):
        self.db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)",
                        (key, str(value)))

    def take_number(self, key) -> int:
        """The counter's value, which is then advanced by one."""
        value = int(self._meta(key))
        self._set_meta(key, value + 1)
        return value

    # ----- accounts and purchases -----

    def insert_account(self, account: dict):
        values = [account.get(key) for key, _ in _ACCOUNT_COLUMNS]
        values[_column_index("verified")] = 1 if account.get("verified") else 0
        columns = [column for _, column in _ACCOUNT_COLUMNS]
        self.db.execute(
            "INSERT INTO accounts (%s, email_key) VALUES (%s, ?)"
            % (", ".join(columns), ", ".join("?" * len(columns))),
            values + [account["email"].lower()])

    def save_account(self, account: dict):
        """Write back the fields of an account read with account() (its id does not change)."""
        columns = [column for _, column in _ACCOUNT_COLUMNS if column != "id"]
        values = [account.get(key) for key, column in _ACCOUNT_COLUMNS if column != "id"]
        values[columns.index("verified")] = 1 if account.get("verified") else 0
        self.db.execute(
            "UPDATE accounts SET %s, email_key = ? WHERE id = ?"
            % ", ".join(column + " = ?" for column in columns),
            values + [account["email"].lower(), account["id"]])

    def account(self, email: str):
        """The account with this e-mail (letter case ignored) and its purchases, or None."""
        row = self.db.execute("SELECT * FROM accounts WHERE email_key = ?",
                              (email.lower(),)).fetchone()
        return None if row is None else self._account_dict(row)

    def accounts(self) -> list:
        rows = self.db.execute("SELECT * FROM accounts ORDER BY rowid").fetchall()
        return [self._account_dict(row) for row in rows]

    def _account_dict(self, row) -> dict:
        account = {key: row[column] for key, column in _ACCOUNT_COLUMNS}
        account["verified"] = bool(account["verified"])
        if account["purchasesReply"] is None:
            del account["purchasesReply"]
        account["purchases"] = []
        for p in self.db.execute("SELECT * FROM purchases WHERE account_id = ? ORDER BY n",
                                 (row["id"],)):
            purchase = {"productId": p["product_id"], "orderNumber": p["order_number"],
                        "ownedPrice": p["owned_price"], "date": p["date"]}
            if p["name"] is not None:
                purchase["name"] = p["name"]
            if p["cart_code"] is not None:
                purchase["cartCode"] = p["cart_code"]
            if p["voucher"]:
                purchase["voucher"] = True
            account["purchases"].append(purchase)
        return account

    def add_purchase(self, account_id: str, purchase: dict):
        self.db.execute(
            "INSERT INTO purchases (account_id, product_id, name, order_number, owned_price,"
            " date, cart_code, voucher) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            (account_id, purchase["productId"], purchase.get("name"), purchase["orderNumber"],
             purchase["ownedPrice"], purchase.get("date", "2024-01-01"),
             purchase.get("cartCode"), 1 if purchase.get("voucher") else 0))

    # ----- orders, sessions, mails -----

    def add_order(self, order: dict):
        self.db.execute(
            "INSERT INTO orders (order_number, email, payment, items, total, tax_rate, gift)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)",
            (order["order"], order["email"], order["payment"], json.dumps(order["items"]),
             order["total"], order["taxrate"], order["gift"]))

    def orders(self) -> list:
        return [{"order": r["order_number"], "email": r["email"], "payment": r["payment"],
                 "items": json.loads(r["items"]), "total": r["total"],
                 "taxrate": r["tax_rate"], "gift": r["gift"]}
                for r in self.db.execute("SELECT * FROM orders ORDER BY n")]

    def add_session(self, token: str, session: dict):
        self.db.execute(
            "INSERT INTO paypal_sessions (token, email, total, currency, state, used, items,"
            " created) VALUES (?, ?, ?, ?, ?, 0, ?, strftime('%s', 'now'))",
            (token, session["email"], session["total"], session["currency"], session["state"],
             json.dumps(session["items"])))

    def session(self, token: str):
        row = self.db.execute("SELECT * FROM paypal_sessions WHERE token = ?",
                              (token,)).fetchone()
        return None if row is None else self._session_dict(row)

    @staticmethod
    def _session_dict(row) -> dict:
        return {"email": row["email"], "total": row["total"], "currency": row["currency"],
                "state": row["state"], "used": bool(row["used"]),
                "items": [tuple(item) for item in json.loads(row["items"])]}

    def set_session_state(self, token: str, state: str):
        self.db.execute("UPDATE paypal_sessions SET state = ?, used = used OR ? WHERE token = ?",
                        (state, 1 if state == "used" else 0, token))

    def sessions(self) -> dict:
        return {r["token"]: self._session_dict(r)
                for r in self.db.execute("SELECT * FROM paypal_sessions ORDER BY rowid")}

    def add_mail(self, to: str, subject: str, link: str):
        self.db.execute("INSERT INTO outbox (recipient, subject, link) VALUES (?, ?, ?)",
                        (to, subject, link))

    def outbox(self) -> list:
        return [{"to": r["recipient"], "subject": r["subject"], "link": r["link"]}
                for r in self.db.execute("SELECT * FROM outbox ORDER BY n")]


def _column_index(column: str) -> int:
    return [c for _, c in _ACCOUNT_COLUMNS].index(column)
