#!/usr/bin/env python3
"""Demo store server for the Orvane Tamo-Agent: store scripts over HTTPS, pictures, pages and
the same scripts over plain HTTP, and two download mirrors with byte ranges and fault
switches. Loopback only. See README.md beside this file.
"""

import argparse
import gzip
import json
import os
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import traceback
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

import storefiles
import storelogic
import tlsgen

HERE = Path(__file__).resolve().parent
HOST = "127.0.0.1"

MIRROR_MODES = ("ok", "down", "error", "cut", "norange", "badrange", "slow", "slowafter",
                "stallafter", "status", "longbody", "changed", "random")
MIRROR_DEFAULT_ARGS = {"error": 500, "cut": 1024, "slow": 65536, "badrange": 0, "status": 416}
SLOWAFTER_DEFAULT_RATE = 10240
# Extra bytes that "longbody" sends past the announced Content-Length.
LONGBODY_EXTRA = 4096
MAX_BODY = 16 << 20
# A kept-alive connection with no new request for this long is closed, as a real server does.
IDLE_BOUND = 60
LISTENERS = ("store-https", "plain", "mirror1", "mirror2")
# A stalled connection is held at most this long, then closed without an answer.
STALL_BOUND = 15 * 60
MAX_LATENCY_MS = 60000
STALL_LISTENERS = ("store-https", "plain")
STALL_WHATS = ("all", "path", "tls", "off")
DROP_WHATS = ("all", "path", "off")
TRICKLE_WHATS = ("all", "path", "off")
PURCHASE_SCRIPT = "/cgi-bin/orvaneprocess1.asp"
MAX_PROCESSOR_DELAY = 600
COMPRESSION_MODES = ("gzip", "off")
# The store listeners' replies go out in pieces of at most this many bytes under a bandwidth
# cap, so that replies on several connections share the link as they would on a real one.
PACE_PIECE = 16384
# Compressed bodies of large replies are kept (the last few): the generated catalogue of 50,000
# products takes Python a quarter of a second to compress, which is no part of a client's wait.
GZIP_CACHE_MIN = 64 << 10
GZIP_CACHE_ENTRIES = 4


def accepts_gzip(header) -> bool:
    """Whether an Accept-Encoding header accepts gzip, as RFC 9110 reads it: "gzip" (or
    "x-gzip") listed with a quality above 0, or "*" above 0 when gzip is not listed itself."""
    if not header:
        return False
    named, wildcard = None, None
    for item in header.split(","):
        coding, *params = [part.strip() for part in item.split(";")]
        quality = 1.0
        for param in params:
            key, _, value = param.partition("=")
            if key.strip().lower() == "q":
                try:
                    quality = float(value.strip())
                except ValueError:
                    quality = 0.0
        coding = coding.lower()
        if coding in ("gzip", "x-gzip"):
            named = quality if named is None else max(named, quality)
        elif coding == "*":
            wildcard = quality
    if named is not None:
        return named > 0
    return wildcard is not None and wildcard > 0


def compressible(reply) -> bool:
    """Text is compressed; pictures (already compressed) and empty bodies are not."""
    return bool(reply.body) and reply.content_type.startswith("text/")


def parse_mirror_mode(text: str):
    """"MODE", "MODE:ARG" or, for slowafter, "MODE:N[:RATE]" -> (mode, arg); arg is None
    for modes that take none and the pair [N, RATE] for slowafter."""
    mode, _, arg_text = text.partition(":")
    if mode not in MIRROR_MODES:
        raise ValueError("mirror mode must be one of " + ", ".join(MIRROR_MODES))
    if mode in ("slowafter", "stallafter"):
        parts = arg_text.split(":") if arg_text else []
        limit = 2 if mode == "slowafter" else 1
        if not 1 <= len(parts) <= limit or not all(p.isdigit() for p in parts):
            raise ValueError("%s needs a byte count N%s" % (
                mode, " and may take :RATE" if mode == "slowafter" else ""))
        if mode == "stallafter":
            return mode, int(parts[0])
        rate = int(parts[1]) if len(parts) == 2 else SLOWAFTER_DEFAULT_RATE
        if rate == 0:
            raise ValueError("slowafter needs at least 1 byte per second")
        return mode, [int(parts[0]), rate]
    if arg_text == "":
        return mode, MIRROR_DEFAULT_ARGS.get(mode)
    if not arg_text.isdigit():
        raise ValueError("mirror mode argument must be a whole number")
    arg = int(arg_text)
    if mode in ("error", "status") and not 400 <= arg <= 599:
        raise ValueError("%s status must be between 400 and 599" % mode)
    if mode == "slow" and arg == 0:
        raise ValueError("slow needs at least 1 byte per second")
    if mode == "down" and arg == 1:
        return mode, arg
    if mode not in MIRROR_DEFAULT_ARGS:
        raise ValueError("mode %s takes no argument" % mode
                         + (" but 1 (stop listening)" if mode == "down" else ""))
    return mode, arg


def mode_text(mode, arg) -> str:
    """The switch as written on the command line: "MODE", "MODE:ARG" or "MODE:N:RATE"."""
    if arg is None:
        return mode
    if isinstance(arg, (list, tuple)):
        return ":".join([mode] + [str(a) for a in arg])
    return "%s:%s" % (mode, arg)


def parse_range(header: str, total: int):
    """(first, last) for a single "bytes=" range, "unsatisfiable", or None when the header
    is absent or not understood (then the whole file is sent)."""
    if not header:
        return None
    unit, _, ranges = header.strip().partition("=")
    if unit.strip().lower() != "bytes" or "," in ranges:
        return None
    first_text, dash, last_text = ranges.strip().partition("-")
    if not dash:
        return None
    try:
        if first_text == "":
            length = int(last_text)
            if length <= 0:
                return "unsatisfiable"
            return max(0, total - length), total - 1
        first = int(first_text)
        last = int(last_text) if last_text else total - 1
    except ValueError:
        return None
    if first >= total:
        return "unsatisfiable"
    if last < first:
        return None
    return first, min(last, total - 1)


class RequestLog:
    """One JSON line per request in STATE/requests.log, flushed at once."""

    def __init__(self, path: Path):
        self.path = path
        self.lock = threading.Lock()
        self.path.touch()

    def add(self, listener, method, target, headers, body: bytes, fault=None):
        entry = {
            "time": datetime.now(timezone.utc).isoformat(timespec="milliseconds"),
            "listener": listener,
            "method": method,
            "path": target,
            "headers": {k: v for k, v in headers.items()},
            "body": body.decode("latin-1"),
        }
        if fault:
            entry["fault"] = fault
        line = json.dumps(entry, ensure_ascii=False)
        with self.lock:
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(line + "\n")
                f.flush()

    def read(self) -> bytes:
        with self.lock:
            return self.path.read_bytes()

    def clear(self):
        with self.lock:
            self.path.write_bytes(b"")


class App:
    """What all listeners share: the store, the product files, mirror switches and the log."""

    def __init__(self, store, files, log):
        self.store = store
        self.files = files
        self.log = log
        self.lock = threading.Lock()
        # Held connections wait on this; every switch change and the stop notify it.
        self.changed = threading.Condition(self.lock)
        self.mirrors = {1: ("ok", None), 2: ("ok", None)}
        self.mirror_listeners = {}
        self.stopping = threading.Event()
        self.canned = {}  # (lower-case path, action or "") -> (status, reply bytes)
        self.stalls = {name: None for name in STALL_LISTENERS}
        self.drops = {name: None for name in STALL_LISTENERS}
        self.trickles = {name: None for name in STALL_LISTENERS}
        self.processor_delay = 0  # seconds the card processor takes before the purchase script answers
        self.processor_epoch = 0  # advanced by each change of the delay and each reset
        self.purchase_requests = {}  # e-mail -> purchase requests read, since the last reset of the log
        self.cert_mode = "ok"
        self.tls_contexts = {}
        self.latency = 0.0  # seconds added before each handshake / first byte and response
        self.compression = "gzip"  # replies to a request that accepts gzip go out compressed
        self.bandwidth = 0  # bytes per second of the store listeners' replies; 0 for no cap
        self.link_free_at = 0.0  # when the capped link has sent what was given to it so far
        self.gzip_cache = []  # [(body, compressed)], most recent last
        self.counts = self._zero_counts()
        self.sent = {}  # listener -> bytes of replies written, since the last reset of the counts
        self.count_epoch = 0  # advanced by each reset of the counts
        self.served = []  # one entry per mirror request: what its reply carried

    @staticmethod
    def _zero_counts():
        return {name: {"connections": 0, "handshakes": 0, "requests": 0} for name in LISTENERS}

    def count_sent(self, listener, size):
        """Bytes of replies (head and body as sent) that a store listener wrote."""
        with self.lock:
            self.sent[listener] = self.sent.get(listener, 0) + size

    def sent_snapshot(self):
        with self.lock:
            return {name: self.sent.get(name, 0) for name in STALL_LISTENERS}

    def count(self, listener, what):
        """Counts one; returns the epoch it was counted in."""
        with self.lock:
            self.counts[listener][what] += 1
            return self.count_epoch

    def uncount_connection(self, listener, epoch):
        """Takes back a connection counted in `epoch`, unless the counts were reset since."""
        with self.lock:
            if epoch == self.count_epoch:
                self.counts[listener]["connections"] -= 1

    def counts_snapshot(self):
        with self.lock:
            return {name: dict(c) for name, c in self.counts.items()}

    def reset_counts(self):
        with self.lock:
            self.counts = self._zero_counts()
            self.sent = {}
            self.count_epoch += 1
            self.purchase_requests = {}
            self.served = []

    def add_served(self, entry):
        with self.lock:
            self.served.append(entry)

    def served_snapshot(self):
        with self.lock:
            return [dict(e) for e in self.served]

    def new_release(self, file_id, size=None):
        """A new release of a product file: other content and validators, and the given size
        (by default the current one), which the store's replies give from now on."""
        if size is not None and size < 0:
            raise ValueError("size must be a whole number")
        try:
            number, size = self.files.new_release(file_id, size)
        except KeyError:
            raise ValueError("unknown file " + file_id)
        self.store.set_file_size(file_id, size)
        return number, size

    def delay(self):
        latency = self.latency
        if latency > 0:
            time.sleep(latency)

    def set_latency(self, ms):
        """The latency of a store far away, from now on: what --latency-ms sets at the start."""
        if not 0 <= ms <= MAX_LATENCY_MS:
            raise ValueError("ms must be between 0 and %d" % MAX_LATENCY_MS)
        self.latency = ms / 1000.0

    def set_compression(self, mode):
        if mode not in COMPRESSION_MODES:
            raise ValueError("mode must be one of " + ", ".join(COMPRESSION_MODES))
        with self.lock:
            self.compression = mode

    def gzip_body(self, body: bytes) -> bytes:
        """The body compressed with gzip (no file name, time 0: the same bytes every time)."""
        large = len(body) >= GZIP_CACHE_MIN
        if large:
            with self.lock:
                for kept, packed in self.gzip_cache:
                    if kept is body or kept == body:
                        return packed
        packed = gzip.compress(body, compresslevel=6, mtime=0)
        if large:
            with self.lock:
                self.gzip_cache = self.gzip_cache[-(GZIP_CACHE_ENTRIES - 1):] + [(body, packed)]
        return packed

    def set_bandwidth(self, rate):
        if rate < 0:
            raise ValueError("bytes_per_second must be 0 (no cap) or more")
        with self.lock:
            self.bandwidth = rate
            self.link_free_at = 0.0

    def link_slot(self, size):
        """(when, how many) of the next `size` bytes may go out on the capped link, or None
        when there is no cap: every connection of the store listeners shares the one link, as
        a customer's connections share theirs."""
        with self.lock:
            if self.bandwidth <= 0:
                return None
            # Pieces of a twentieth of a second at most, so that a low cap still moves.
            size = min(size, PACE_PIECE, max(1, self.bandwidth // 20))
            start = max(time.monotonic(), self.link_free_at)
            self.link_free_at = start + size / self.bandwidth
            return start, size

    def hold(self, still_held, bound=STALL_BOUND):
        """Wait while still_held() is true (checked with the lock held), at most `bound`
        seconds and never past the stop of the server."""
        deadline = time.monotonic() + bound
        with self.changed:
            while still_held() and not self.stopping.is_set():
                left = deadline - time.monotonic()
                if left <= 0:
                    return
                self.changed.wait(min(left, 1.0))

    def stop(self):
        self.stopping.set()
        with self.changed:
            self.changed.notify_all()

    # ----- canned replies, stalls, certificate -----

    def set_canned(self, path, action, body, status=200):
        if not path.startswith("/"):
            raise ValueError("path must start with /")
        if not 100 <= status <= 599:
            raise ValueError("status must be 100-599")
        with self.changed:
            self.canned[(path.lower(), action or "")] = (status, body)
            self.changed.notify_all()

    def clear_canned(self, path, action):
        with self.changed:
            self.canned.pop((path.lower(), action or ""), None)
            self.changed.notify_all()

    def canned_reply(self, path, query, body):
        """The canned (status, reply) for this request, or None: one set for the path and the
        form's action wins over one set for the path alone."""
        with self.lock:
            if not any(p == path.lower() for p, _ in self.canned):
                return None
            action = storelogic.Form(query, body).get("action")
            for key in ((path.lower(), action), (path.lower(), "")):
                if key in self.canned:
                    return self.canned[key]
        return None

    @staticmethod
    def _fault_switch(listener, what, path, action, whats):
        """The value of a stall or drop switch, or None for off; ValueError when bad."""
        if listener not in STALL_LISTENERS:
            raise ValueError("listener must be one of " + ", ".join(STALL_LISTENERS))
        if what not in whats:
            raise ValueError("what must be one of " + ", ".join(whats))
        if what == "tls" and listener != "store-https":
            raise ValueError("what=tls is for the store-https listener")
        if what == "path" and not path.startswith("/"):
            raise ValueError("what=path needs a path starting with /")
        if what == "off":
            return None
        switch = {"what": what, "path": path if what == "path" else ""}
        if action and what != "tls":
            switch["action"] = action
        return switch

    def set_stall(self, listener, what, path, action=None, after=None):
        switch = self._fault_switch(listener, what, path, action, STALL_WHATS)
        if switch is not None and after is not None:
            if switch["what"] == "tls" or not after.isdigit():
                raise ValueError("after=N (a byte count) is for what=all or what=path")
            switch["after"] = int(after)
        with self.changed:
            self.stalls[listener] = switch
            self.changed.notify_all()

    def set_drop(self, listener, what, path, action=None, processed=None):
        switch = self._fault_switch(listener, what, path, action, DROP_WHATS)
        if switch is not None and processed is not None:
            if processed not in ("0", "1"):
                raise ValueError("processed must be 0 or 1")
            switch["processed"] = processed == "1"
        with self.changed:
            self.drops[listener] = switch
            self.changed.notify_all()

    def set_trickle(self, listener, what, path, action=None, size=None, every=None):
        switch = self._fault_switch(listener, what, path, action, TRICKLE_WHATS)
        if switch is not None:
            try:
                switch["bytes"] = int(size if size is not None else "1024")
                switch["every"] = float(every if every is not None else "1")
            except ValueError:
                raise ValueError("bytes must be a whole number and every a number of seconds")
            if switch["bytes"] < 1 or not 0 < switch["every"] <= 600:
                raise ValueError("bytes must be at least 1 and every between 0 and 600 seconds")
        with self.changed:
            self.trickles[listener] = switch
            self.changed.notify_all()

    def trickle_for(self, listener, path, query, body):
        with self.lock:
            trickle = self.trickles.get(listener)
        return trickle if self._catches(trickle, path, query, body) else None

    def set_processor_delay(self, seconds):
        if not 0 <= seconds <= MAX_PROCESSOR_DELAY:
            raise ValueError("delay must be between 0 and %d seconds" % MAX_PROCESSOR_DELAY)
        with self.changed:
            self.processor_delay = seconds
            self.processor_epoch += 1
            self.changed.notify_all()

    def count_purchase_request(self, path, query, body):
        """Counts a request of the purchase script by the account it names."""
        if path.lower() != PURCHASE_SCRIPT:
            return
        email = storelogic.Form(query, body).get("email") or ""
        with self.lock:
            self.purchase_requests[email] = self.purchase_requests.get(email, 0) + 1

    def purchase_request_counts(self):
        with self.lock:
            return dict(self.purchase_requests)

    @staticmethod
    def _catches(switch, path, query, body):
        """Whether a stall or drop switch catches this request: every one, or those whose
        path starts with the switch's (letter case ignored), narrowed to a form action."""
        if switch is None or switch["what"] == "tls":
            return False
        if switch["what"] == "path" and not path.lower().startswith(switch["path"].lower()):
            return False
        if "action" in switch and storelogic.Form(query, body).get("action") != switch["action"]:
            return False
        return True

    def stall_for(self, listener, path=None, query="", body=b""):
        """The stall switch that catches this request (path None: a new connection before
        its TLS handshake), or None."""
        with self.lock:
            stall = self.stalls.get(listener)
        if stall is None:
            return None
        if path is None:
            return stall if stall["what"] == "tls" else None
        return stall if self._catches(stall, path, query, body) else None

    def drop_for(self, listener, path, query, body):
        """The drop switch that catches this request, or None."""
        with self.lock:
            drop = self.drops.get(listener)
        return drop if self._catches(drop, path, query, body) else None

    def set_cert(self, mode):
        if mode not in tlsgen.CERT_MODES:
            raise ValueError("cert mode must be one of " + ", ".join(tlsgen.CERT_MODES))
        with self.changed:
            self.cert_mode = mode
            self.changed.notify_all()

    def tls_context(self):
        with self.lock:
            return self.tls_contexts[self.cert_mode]

    def mirror_mode(self, n):
        with self.lock:
            return self.mirrors[n]

    def set_mirror(self, n, mode, arg):
        with self.changed:
            self.mirrors[n] = (mode, arg)
            self.mirror_listeners[n].set_refusing(mode == "down" and arg == 1)
            self.changed.notify_all()

    def reset(self):
        for n in (1, 2):
            self.set_mirror(n, "ok", None)
        self.set_latency(0)
        self.set_compression("gzip")
        self.set_bandwidth(0)
        with self.changed:
            self.canned.clear()
            self.stalls = {name: None for name in STALL_LISTENERS}
            self.drops = {name: None for name in STALL_LISTENERS}
            self.trickles = {name: None for name in STALL_LISTENERS}
            self.processor_delay = 0
            self.processor_epoch += 1
            self.cert_mode = "ok"
            self.changed.notify_all()
        self.files.reset_releases()
        self.store.reset()

    def switches(self) -> dict:
        with self.lock:
            return {
                "canned": [{"path": p, "action": a, "status": status, "length": len(b)}
                           for (p, a), (status, b) in sorted(self.canned.items())],
                "stalls": {name: dict(s) if s else {"what": "off"}
                           for name, s in self.stalls.items()},
                "drops": {name: dict(d) if d else {"what": "off"}
                          for name, d in self.drops.items()},
                "trickles": {name: dict(t) if t else {"what": "off"}
                             for name, t in self.trickles.items()},
                "processorDelay": self.processor_delay,
                "cert": self.cert_mode,
                "latencyMs": round(self.latency * 1000),
                "compression": self.compression,
                "bandwidth": self.bandwidth,
            }

    def state(self) -> dict:
        with self.lock:
            mirrors = {str(n): {"mode": m, "arg": a} for n, (m, a) in self.mirrors.items()}
        snapshot = self.store.snapshot()
        snapshot["mirrors"] = mirrors
        snapshot.update(self.switches())
        return snapshot


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvaneDemoStore/1.0"
    sys_version = ""
    timeout = IDLE_BOUND

    def version_string(self):
        return self.server_version

    def __getattr__(self, name):
        # Any verb is served, whatever it is, and logged as sent.
        if name.startswith("do_"):
            return self.dispatch
        raise AttributeError(name)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s %s\n" % (self.server.listener, fmt % args))

    # ----- plumbing -----

    def setup(self):
        super().setup()
        self.requests_on_connection = 0
        self.is_control = False

    def read_body(self) -> bytes:
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = 0
        if length <= 0:
            return b""
        if length > MAX_BODY:
            self.close_connection = True  # the rest of the body is never read
        return self.rfile.read(min(length, MAX_BODY))

    def send_response(self, code, message=None):
        if not self.is_control:  # the latency is the store's, never the controls'
            self.server.app.delay()
        self.status_sent = code
        super().send_response(code, message)

    def send_connection_header(self, close=False):
        """HTTP/1.1 keeps the connection by default; HTTP/1.0 only when asked. A reply
        whose framing is broken on purpose, or a client that asked, closes it."""
        if close or self.close_connection:
            self.send_header("Connection", "close")  # also sets close_connection
        elif self.request_version == "HTTP/1.0":
            self.send_header("Connection", "keep-alive")

    def on_store_listener(self):
        """A store listener's reply to the client (no control, no mirror)."""
        return self.server.listener in STALL_LISTENERS and not self.is_control

    def as_sent(self, reply: storelogic.Reply):
        """(the body as it goes out, headers that come with it): a text reply of a store
        listener is compressed with gzip when the request accepts it and the switch is on."""
        app = self.server.app
        if not self.on_store_listener() or not compressible(reply) or app.compression != "gzip":
            return reply.body, []
        headers = [("Vary", "Accept-Encoding")]
        if not accepts_gzip(self.headers.get("Accept-Encoding")):
            return reply.body, headers
        return app.gzip_body(reply.body), headers + [("Content-Encoding", "gzip")]

    def send_head(self, reply: storelogic.Reply, body: bytes, headers, close=False):
        """Status line and headers of a reply whose body goes out as `body`."""
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in list(reply.headers) + headers:
            self.send_header(name, value)
        self.send_connection_header(close)
        self.end_headers()

    def flush_headers(self):
        if self.on_store_listener() and getattr(self, "_headers_buffer", None):
            self.server.app.count_sent(self.server.listener, sum(len(part) for part in self._headers_buffer))
        super().flush_headers()

    def send_body(self, data: bytes):
        """Writes body bytes; a store listener's go out no faster than the bandwidth cap, in
        pieces that share the one capped link with the other connections."""
        app = self.server.app
        if self.on_store_listener():
            app.count_sent(self.server.listener, len(data))
        view = memoryview(data)
        while view:
            slot = app.link_slot(len(view)) if self.on_store_listener() else None
            if slot is None:
                self.wfile.write(view)
                return
            start, size = slot
            while not app.stopping.is_set():
                wait = start - time.monotonic()
                if wait <= 0:
                    break
                time.sleep(min(wait, 0.05))
            self.wfile.write(view[:size])
            view = view[size:]

    def send_reply(self, reply: storelogic.Reply):
        body, headers = self.as_sent(reply)
        self.send_head(reply, body, headers)
        if self.command != "HEAD":
            self.send_body(body)

    def send_json(self, value, status=200):
        body = (json.dumps(value, indent=2, ensure_ascii=False) + "\n").encode("utf-8")
        self.send_reply(storelogic.Reply(status, body, "application/json"))

    def dispatch(self):
        app = self.server.app
        listener = self.server.listener
        target = self.path
        if target.startswith(("http://", "https://")):
            parts = urlsplit(target)
            target = parts.path + ("?" + parts.query if parts.query else "")
        path, _, query = target.partition("?")
        body = self.read_body()
        first_on_connection = self.requests_on_connection == 0
        self.requests_on_connection += 1
        self.is_control = listener == "plain" and path.startswith("/__demo/")
        if self.is_control:
            if first_on_connection:  # controls stay out of the counts
                app.uncount_connection(listener, self.server.open_sockets.get(self.request))
            return self.control(app, path, query, body)
        if first_on_connection and not self.server.secure:
            # A plain connection's own latency: known to be no control's only now that its
            # first request is read (to the client it is the same wait before the reply).
            app.delay()
        app.count(listener, "requests")
        if listener.startswith("mirror"):
            mode, arg = app.mirror_mode(self.server.mirror_number)
            fault = None if mode == "ok" else mode_text(mode, arg)
            app.log.add(listener, self.command, target, self.headers, body, fault)
            self.status_sent, self.body_sent = None, 0
            try:
                return self.mirror(app, mode, arg, path, query)
            finally:
                app.add_served({"listener": listener, "path": target, "range": self.headers.get("Range"),
                                "status": self.status_sent, "bytes": self.body_sent})
        app.log.add(listener, self.command, target, self.headers, body)
        app.count_purchase_request(path, query, body)
        stall = app.stall_for(listener, path, query, body)
        if stall is not None:
            if "after" in stall:
                # The whole reply's head and the first N bytes of its body, then nothing.
                # N counts the body as it goes out: compressed bytes when it is compressed.
                reply = app.store.route(self.command, path, query, body)
                sent, headers = self.as_sent(reply)
                self.send_head(reply, sent, headers)
                self.send_body(sent[:stall["after"]])
                self.wfile.flush()
            # Read and logged, never answered (or not to its end): held until the switch
            # changes, then closed.
            app.hold(lambda: app.stalls.get(listener) is stall)
            self.close_connection = True
            return
        drop = app.drop_for(listener, path, query, body)
        if drop is not None:
            if drop.get("processed") and self.processor_wait(app, path):
                # The store carries the request out (a purchase is charged and recorded)...
                self.route(app, path, query, body)
            # ...or not; either way the connection closes without a byte of reply.
            self.close_connection = True
            return
        canned = app.canned_reply(path, query, body)
        if canned is not None:
            return self.send_reply(storelogic.Reply(canned[0], canned[1]))
        if not self.processor_wait(app, path):
            self.close_connection = True  # abandoned by a reset or a stop: nothing carried out
            return
        reply = self.route(app, path, query, body)
        trickle = app.trickle_for(listener, path, query, body)
        if trickle is not None:
            return self.send_trickled(app, listener, trickle, reply)
        self.send_reply(reply)

    def route(self, app, path, query, body):
        try:
            return app.store.route(self.command, path, query, body)
        except Exception:  # a fault of the demo store itself: answer like a broken server
            traceback.print_exc()
            return storelogic.error_page(500)

    def processor_wait(self, app, path):
        """The card processor's time: the purchase script answers (and records the purchase)
        only after the switch's delay. False when the switch changed meanwhile (a reset: the
        next test must not see a purchase of the last) or the store stops: the request is then
        dropped unanswered and not carried out."""
        if path.lower() != PURCHASE_SCRIPT:
            return True
        delay = app.processor_delay
        if delay <= 0:
            return True
        epoch = app.processor_epoch
        app.hold(lambda: app.processor_epoch == epoch, bound=delay)
        return app.processor_epoch == epoch and not app.stopping.is_set()

    def send_trickled(self, app, listener, trickle, reply):
        """The reply's head with its whole Content-Length, then its body (as it goes out,
        compressed when it is) a few bytes at a time:
        `bytes` every `every` seconds, until it is whole, the switch changes or the client
        goes; then the connection closes."""
        body, headers = self.as_sent(reply)
        self.send_head(reply, body, headers, close=True)
        self.wfile.flush()
        sent = 0
        while sent < len(body):
            if sent > 0:
                app.hold(lambda: app.trickles.get(listener) is trickle, bound=trickle["every"])
                if app.trickles.get(listener) is not trickle or app.stopping.is_set():
                    break
            piece = body[sent:sent + trickle["bytes"]]
            try:
                self.send_body(piece)
                self.wfile.flush()
            except OSError:
                break
            sent += len(piece)
        self.close_connection = True

    # ----- download mirrors -----

    def mirror(self, app, mode, arg, path, query):
        if mode == "down":
            return self.reset_connection()
        if mode == "error":
            return self.send_mirror_reply(storelogic.error_page(arg))
        if mode == "random":
            # Bytes that are no HTTP response at all, then the end of the connection.
            self.close_connection = True
            app.delay()
            noise = bytearray(os.urandom(1024))
            noise[0] = 0x80 | noise[0]  # never "HTTP/..." by chance
            self.wfile.write(bytes(noise))
            self.body_sent += len(noise)
            return
        file_id = parse_qs(query).get("id", [""])[0]
        size = app.files.size(file_id) if path.lower() == "/sendfile.php" else None
        if size is None:
            return self.send_mirror_reply(storelogic.error_page(404))
        wanted = None if mode == "norange" else parse_range(self.headers.get("Range"), size)
        if wanted == "unsatisfiable" or size == 0 or mode == "status":
            status = arg if mode == "status" else (416 if size else 200)
            self.send_response(status)
            if status == 416:
                self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.send_connection_header()
            self.end_headers()
            return
        # "changed": same size, other content (another file put on this mirror).
        variant, _ = app.files.current(file_id)
        if mode == "changed":
            variant = (variant + "-" if variant else "") + "changed"
        file_path = app.files.ensure(file_id, variant, size)
        etag, last_modified = app.files.validators(file_id, variant, size)
        if wanted is None:
            first, last, status = 0, size - 1, 200
        else:
            first, last = wanted
            status = 206
        count = last - first + 1
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        if mode != "norange":
            self.send_header("Content-Range", self.content_range(mode, arg, first, last, size))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", last_modified)
        self.send_connection_header(close=mode in ("cut", "stallafter", "longbody"))
        self.end_headers()
        if self.command == "HEAD":
            return
        with open(file_path, "rb") as f:
            if mode == "cut":
                self.send_file_part(f, first, min(arg, count))
            elif mode == "slow":
                self.drip(f, first, count, arg, app.stopping)
            elif mode == "slowafter":
                fast = min(arg[0], count)
                self.send_file_part(f, first, fast)
                self.drip(f, first + fast, count - fast, arg[1], app.stopping)
            elif mode == "stallafter":
                self.send_file_part(f, first, min(arg, count))
                n = self.server.mirror_number
                app.hold(lambda: app.mirrors[n] == (mode, arg))
            elif mode == "longbody":
                self.send_file_part(f, first, count)
                extra = storefiles.expected_bytes(file_id, last + 1, LONGBODY_EXTRA)
                self.wfile.write(extra)
                self.body_sent += len(extra)
            else:
                self.send_file_part(f, first, count)

    def send_file_part(self, f, offset, count):
        """count bytes of the file from offset, with sendfile, counted in body_sent (a reply
        broken off by the client counts what went out before)."""
        try:
            self.body_sent += self.connection.sendfile(f, offset, count)
        except OSError:
            # sendfile leaves the file at the end of what it sent.
            self.body_sent += max(0, f.tell() - offset)
            raise

    def send_mirror_reply(self, reply: storelogic.Reply):
        self.send_reply(reply)
        self.body_sent += len(reply.body)

    def reset_connection(self):
        """Abort the connection with a TCP reset and no reply, so the client's request fails
        at once (an orderly close would look like an empty answer to some clients). The
        descriptor is detached first: the handler's own streams and the server's closing
        steps then act on a closed socket object instead of on a reused descriptor."""
        self.close_connection = True
        raw = socket.socket(fileno=self.connection.detach())
        raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        raw.close()

    @staticmethod
    def content_range(mode, arg, first, last, size):
        if mode == "badrange":
            if arg == 1:
                return "bytes %d-%d/*" % (first, last)
            if arg == 2:
                return "bytes garbage"
            return "bytes %d-%d/%d" % (first, last, size + 1000)
        return "bytes %d-%d/%d" % (first, last, size)

    def drip(self, f, first, count, rate, stopping):
        """Send count bytes at about `rate` bytes per second, in pieces of a tenth of that."""
        f.seek(first)
        piece = max(1, rate // 10)
        started = time.monotonic()
        sent = 0
        while sent < count and not stopping.is_set():
            data = f.read(min(piece, count - sent))
            if not data:
                break
            self.wfile.write(data)
            sent += len(data)
            self.body_sent += len(data)
            delay = started + sent / rate - time.monotonic()
            if delay > 0:
                time.sleep(delay)

    # ----- control endpoints (plain listener, not logged) -----

    def control(self, app, path, query, body):
        params = {k: v[-1] for k, v in parse_qs(query, keep_blank_values=True).items()}
        store = app.store
        try:
            if path == "/__demo/state":
                return self.send_json(app.state())
            if path == "/__demo/reset":
                app.reset()
                return self.send_json(app.state())
            if path == "/__demo/log":
                return self.send_reply(storelogic.Reply(200, app.log.read(),
                                                        "application/x-ndjson"))
            if path == "/__demo/reset-log":
                app.log.clear()
                app.reset_counts()
                return self.send_json({"log": "empty"})
            if path == "/__demo/counts":
                return self.send_json(app.counts_snapshot())
            if path == "/__demo/sent":
                return self.send_json(app.sent_snapshot())
            if path == "/__demo/latency":
                app.set_latency(int(params.get("ms", "")))
                return self.send_json({"latencyMs": round(app.latency * 1000)})
            if path == "/__demo/compression":
                app.set_compression(params.get("mode", ""))
                return self.send_json({"compression": app.compression})
            if path == "/__demo/bandwidth":
                text = params.get("bytes_per_second", "")
                if not text.isdigit():
                    raise ValueError("bytes_per_second must be a whole number (0: no cap)")
                app.set_bandwidth(int(text))
                return self.send_json({"bandwidth": app.bandwidth})
            if path == "/__demo/mirror":
                n = int(params.get("n", "0"))
                if n not in (1, 2):
                    raise ValueError("n must be 1 or 2")
                text = params.get("mode", "")
                if params.get("arg", "") != "":
                    text += ":" + params["arg"]
                mode, arg = parse_mirror_mode(text)
                app.set_mirror(n, mode, arg)
                return self.send_json(app.state()["mirrors"])
            if path == "/__demo/store":
                store.set_store_switch(mode=params.get("mode"), catalog=params.get("catalog"),
                                       n=params.get("n"), paypal=params.get("paypal"),
                                       categories=params.get("categories"),
                                       purchases=params.get("purchases"),
                                       texts=params.get("texts"))
                return self.send_json(store.snapshot()["store"])
            if path == "/__demo/notify":
                changes = {"text": params.get("text"), "mode": params.get("mode")}
                if "id" in params:
                    changes["notification_id"] = (int(params["id"]) if params["id"] != ""
                                                  else None)
                store.set_notification(**changes)
                return self.send_json(store.snapshot()["notification"])
            if path == "/__demo/canned":
                target = params.get("path", "")
                if params.get("clear") == "1":
                    app.clear_canned(target, params.get("action"))
                elif self.command == "POST":
                    app.set_canned(target, params.get("action"), body,
                                   int(params.get("status", "200")))
                else:
                    raise ValueError("POST the reply bytes, or GET with clear=1")
                return self.send_json(app.switches()["canned"])
            if path == "/__demo/stall":
                app.set_stall(params.get("listener", ""), params.get("what", ""),
                              params.get("path", ""), params.get("action"), params.get("after"))
                return self.send_json(app.switches()["stalls"])
            if path == "/__demo/drop":
                app.set_drop(params.get("listener", ""), params.get("what", ""),
                             params.get("path", ""), params.get("action"), params.get("processed"))
                return self.send_json(app.switches()["drops"])
            if path == "/__demo/trickle":
                app.set_trickle(params.get("listener", ""), params.get("what", ""),
                                params.get("path", ""), params.get("action"), params.get("bytes"),
                                params.get("every"))
                return self.send_json(app.switches()["trickles"])
            if path == "/__demo/processor":
                app.set_processor_delay(int(params.get("delay", "")))
                return self.send_json({"processorDelay": app.processor_delay})
            if path == "/__demo/purchase-requests":
                return self.send_json(app.purchase_request_counts())
            if path == "/__demo/cert":
                app.set_cert(params.get("mode", ""))
                return self.send_json({"cert": app.cert_mode})
            if path == "/__demo/version":
                store.set_version(params.get("pid", ""), params.get("v", ""))
                return self.send_json(store.snapshot()["versions"])
            if path == "/__demo/files":
                return self.send_json(app.files.describe())
            if path == "/__demo/release":
                size = params.get("size", "")
                if size != "" and not size.isdigit():
                    raise ValueError("size must be a whole number")
                app.new_release(params.get("id", ""), int(size) if size else None)
                return self.send_json(app.files.describe()[params["id"]])
            if path == "/__demo/served":
                return self.send_json(app.served_snapshot())
        except ValueError as e:
            return self.send_json({"error": str(e)}, 400)
        return self.send_json({"error": "unknown control " + path}, 404)


class Listener(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, app, listener, verbose=False, secure=False, mirror_number=None):
        self.app = app
        self.listener = listener
        self.verbose = verbose
        self.secure = secure
        self.mirror_number = mirror_number
        self.refusing = False
        self.open_lock = threading.Lock()
        self.open_sockets = {}  # socket -> epoch of the counts it was counted in
        super().__init__((HOST, port), Handler)

    def start(self):
        threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.2},
                         name=self.listener, daemon=True).start()

    def set_refusing(self, refusing: bool):
        """Close the listening socket (connections are refused) or open it again on the
        same port. Called with the app's lock held, so changes do not interleave."""
        if refusing == self.refusing:
            return
        if refusing:
            self.shutdown()
            self.socket.close()
            # A server that went down drops its kept-alive connections too.
            with self.open_lock:
                for sock in self.open_sockets:
                    try:
                        sock.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
        else:
            self.socket = socket.socket(self.address_family, self.socket_type)
            self.server_bind()
            self.server_activate()
            self.start()
        self.refusing = refusing

    def finish_request(self, request, client_address):
        epoch = self.app.count(self.listener, "connections")
        # Head and body go out in separate writes; without this, Nagle's algorithm holds the
        # body back until the client's delayed acknowledgement on a kept-alive connection.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self.open_lock:
            self.open_sockets[request] = epoch
        try:
            if self.secure:
                self.app.delay()  # before the TLS handshake
            self.serve_connection(request, client_address)
        finally:
            with self.open_lock:
                self.open_sockets.pop(request, None)

    def serve_connection(self, request, client_address):
        if not self.secure:
            return super().finish_request(request, client_address)
        stall = self.app.stall_for(self.listener)
        if stall is not None:
            # TCP accepted, no handshake: the client waits for the server's hello.
            self.app.hold(lambda: self.app.stalls.get(self.listener) is stall)
            return
        # The handshake runs here, on the connection's own thread, so that a client that
        # stalls or fails its handshake cannot hold up the accept loop.
        request.settimeout(30)
        try:
            conn = self.app.tls_context().wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            if self.verbose:
                sys.stderr.write("%s TLS handshake failed: %s\n" % (self.listener, e))
            return
        self.app.count(self.listener, "handshakes")
        try:
            self.RequestHandlerClass(conn, client_address, self)
        except (ConnectionError, ssl.SSLError, socket.timeout):
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    def handle_error(self, request, client_address):
        # A client that hangs up mid-transfer (a cancelled download) is routine.
        if not isinstance(sys.exc_info()[1], (ConnectionError, socket.timeout, ssl.SSLError)):
            super().handle_error(request, client_address)


def build_arg_parser():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--https-port", type=int, default=47443)
    parser.add_argument("--http-port", type=int, default=47080)
    parser.add_argument("--mirror1-port", type=int, default=47081)
    parser.add_argument("--mirror2-port", type=int, default=47082)
    parser.add_argument("--state-dir", default=str(HERE / ".state"))
    parser.add_argument("--seed", default=str(HERE / "seed.json"))
    parser.add_argument("--mirror1-mode", default="ok", metavar="MODE[:ARG]")
    parser.add_argument("--mirror2-mode", default="ok", metavar="MODE[:ARG]")
    parser.add_argument("--latency-ms", type=int, default=0, metavar="N",
                        help="delay each TLS handshake (first byte on plain listeners) and "
                             "each response by N ms")
    parser.add_argument("--verbose", action="store_true", help="print each request on stderr")
    return parser


def main(argv=None):
    args = build_arg_parser().parse_args(argv)
    try:
        modes = {1: parse_mirror_mode(args.mirror1_mode), 2: parse_mirror_mode(args.mirror2_mode)}
    except ValueError as e:
        print("demo-store: %s" % e, file=sys.stderr)
        return 2
    state = Path(args.state_dir)
    state.mkdir(parents=True, exist_ok=True)
    try:
        certs = tlsgen.ensure_certificates(state)
    except (OSError, RuntimeError) as e:
        print("demo-store: cannot make the TLS certificates with openssl: %s" % e,
              file=sys.stderr)
        return 1
    tls_contexts = {}
    for mode, (cert, key) in certs["modes"].items():
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.minimum_version = ssl.TLSVersion.TLSv1_2
        tls.load_cert_chain(cert, key)
        tls_contexts[mode] = tls

    seed = storelogic.load_seed(args.seed)
    files = storefiles.ProductFiles(state, seed.get("files", {}))
    log = RequestLog(state / "requests.log")

    layout = [("store-https", args.https_port, True, None),
              ("plain", args.http_port, False, None),
              ("mirror1", args.mirror1_port, False, 1),
              ("mirror2", args.mirror2_port, False, 2)]
    app = App(None, files, log)
    app.tls_contexts = tls_contexts
    app.latency = max(0, args.latency_ms) / 1000.0
    servers = []
    try:
        for name, port, secure, number in layout:
            servers.append(Listener(port, app, name, args.verbose, secure, number))
    except OSError as e:
        print("demo-store: cannot listen on %s:%d: %s" % (HOST, port, e), file=sys.stderr)
        for server in servers:
            server.server_close()
        return 1
    ports = {name: server.server_address[1] for (name, *_), server in zip(layout, servers)}
    app.store = storelogic.Store(seed, HERE / "pictures",
                                 plain_base="http://localhost:%d" % ports["plain"],
                                 db_path=state / "store.db")
    (state / "ports.json").write_text(json.dumps(ports, indent=2) + "\n")

    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    for server in servers:
        server.start()
        if server.mirror_number:
            app.mirror_listeners[server.mirror_number] = server
    for n, (mode, arg) in modes.items():
        app.set_mirror(n, mode, arg)
    print("demo-store ready", flush=True)
    while not stop.wait(0.5):
        pass
    app.stop()
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
