"""What the start-up and catalogue benchmarks share: a Windows build with the program, the driver
and the floor; the end-to-end harness's display, demo store and one Wine prefix with one driver
in it for the whole run (so every launch meets the same warm wineserver); timed launches; the
store's counts; and the resident memory of the Linux process that runs the program.

Times are taken inside the driver (launch-time, wait-rows), never across its pipe."""

import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tools" / "demo-store"))

TARGETS = ("OrvanePurchase", "orvane_driver", "open_recorder", "trust_ca", "floor_dialog")
DEFAULT_BUILD = ROOT / "build" / "bench-wine"
# The longest a single driver wait may take; longer waits are made of several.
DRIVER_WAIT_MS = 600000


def prepare_build(build):
    """Configures (with the project's default ports) when the folder is new, and builds what the
    benchmarks run. Returns the folder."""
    build = Path(build).resolve()
    log = build / "bench-build.log"
    build.mkdir(parents=True, exist_ok=True)
    steps = []
    if not (build / "CMakeCache.txt").exists():
        steps.append(["cmake", "-S", str(ROOT), "-B", str(build),
                      f"-DCMAKE_TOOLCHAIN_FILE={ROOT / 'cmake' / 'mingw-w64.cmake'}", "-DCMAKE_BUILD_TYPE=Release"])
    steps.append(["cmake", "--build", str(build), "-j2", "--target", *TARGETS])
    with open(log, "wb") as out:
        for step in steps:
            if subprocess.run(step, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                sys.exit(f"bench: the build failed, see {log}")
    return build


def median(values):
    return statistics.median(values) if values else float("nan")


def machine_load():
    """The machine's load averages over 1, 5 and 15 minutes (/proc/loadavg), as printed beside
    figures measured on a shared machine."""
    try:
        return " ".join(Path("/proc/loadavg").read_text().split()[:3])
    except OSError:
        return "unknown"


class WineBench:
    """One prefix and one driver for the whole run, with the demo account remembered and the
    store's notification already seen, so that a start meets no dialog."""

    def __init__(self, build, name):
        os.environ["ORVANE_BUILD_DIR"] = str(build)
        import harness  # needs ORVANE_BUILD_DIR
        import ids
        self.harness, self.ids = harness, ids
        self.session = harness.session()
        self.store = self.session.store
        self.store.reset()
        self.prefix = self.session.new_prefix(name)
        log = harness.ARTIFACTS / "bench" / f"{name}.wine.log"
        self.driver = harness.Driver(self.prefix, self.session.program, log)
        for value, data in harness.DEMO_LOGIN.items():
            self.driver.reg_set(value, data)
        self.driver.reg_set("tolstdnotifyid", "42")  # the seed's notification, seen before

    def close(self):
        self.driver.close()
        self.session.release(self.prefix)

    # ----- the store

    def reset_counts(self):
        self.store.control("/__demo/reset-log", data=b"")

    def settled_counts(self, quiet=1.5, limit=30):
        """The store's counts once nothing new has arrived for `quiet` seconds: the start-up's
        later requests (notification, pictures) come after its window is shown."""
        counts = self.store.control("/__demo/counts")
        still_since = time.monotonic()
        deadline = still_since + limit
        while time.monotonic() < deadline and time.monotonic() - still_since < quiet:
            time.sleep(0.25)
            now = self.store.control("/__demo/counts")
            if now != counts:
                counts, still_since = now, time.monotonic()
        return counts

    CATALOGUE_BODY = b"action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid="
    PURCHASES_BODY = (b"action=getpurchases&version=2.11&tamo=2&email=demo@orvane.test&password=demopass1"
                      b"&vendorid=tolstd")

    def reply_bytes(self, body, gzip=False):
        """The size of a store reply's body as the store sends it now (asked on the plain
        listener, before the counts are reset): compressed as to a client that asks for gzip when
        `gzip` (and the store compresses), else whole."""
        import urllib.request
        headers = {"Accept-Encoding": "gzip"} if gzip else {}
        request = urllib.request.Request(self.store.url("/orvanepurchase1.asp"), data=body, headers=headers)
        with urllib.request.urlopen(request, timeout=300) as reply:
            return len(reply.read())  # urllib leaves a compressed body as it came

    def catalogue_reply_bytes(self, gzip=False):
        return self.reply_bytes(self.CATALOGUE_BODY, gzip)

    def purchases_reply_bytes(self, gzip=False):
        return self.reply_bytes(self.PURCHASES_BODY, gzip)

    # ----- launches

    def launch_timed(self, title, list_id=0, min_rows=0, answer=False, program=None, limit_s=900, args=""):
        """Launches the program (or `program`, with its command-line args) and waits, for up to
        limit_s seconds, until its window titled title... is enabled with list_id holding min_rows
        rows. Returns the driver's launch-time reply; a wait past the driver's own bound goes on
        with another call."""
        self.driver.launch(args, program=program)
        deadline = time.monotonic() + limit_s
        shown = None
        while True:
            wait_ms = int(max(1, min(DRIVER_WAIT_MS, (deadline - time.monotonic()) * 1000)))
            try:
                result = self.driver.launch_time(title, list_id, min_rows, answer=answer, timeout_ms=wait_ms)
            except self.harness.DriverError as e:
                m = re.search(r"timeout: window shown at ([0-9.]+) ms", str(e))
                if "timeout:" not in str(e) or time.monotonic() >= deadline:
                    raise
                if m and shown is None:
                    shown = float(m.group(1))
                continue
            if shown is not None:
                result["window"] = shown
            return result

    def wait_rows(self, hwnd, list_id, rows, limit_s=900):
        deadline = time.monotonic() + limit_s
        while True:
            wait_ms = int(max(1, min(DRIVER_WAIT_MS, (deadline - time.monotonic()) * 1000)))
            try:
                return self.driver.wait_rows(hwnd, list_id, rows, wait_ms)
            except self.harness.DriverError as e:
                if "timeout:" not in str(e) or time.monotonic() >= deadline:
                    raise

    def exit_program(self, hwnd, limit_s=900):
        """Ends the program with its Exit button (or, when that cannot be pressed, by killing it);
        returns the seconds until it had ended."""
        started = time.monotonic()
        try:
            self.driver.click(hwnd, self.ids.IDC_EXIT)
            self.driver.wait_exit(min(DRIVER_WAIT_MS, limit_s * 1000))
        except self.harness.DriverError as e:
            print(f"    (the program did not end by its Exit button: {e}; killed)", flush=True)
            self.driver.call("kill")
        return time.monotonic() - started

    def close_floor(self, hwnd):
        self.driver.close_window(hwnd)
        self.driver.wait_exit(30000)

    def resident_kib(self, exe_name):
        """(VmRSS, VmHWM) in KiB of the Linux process that runs exe_name in this prefix."""
        wanted = str(self.prefix.path)
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                cmdline = (entry / "cmdline").read_bytes()
                if exe_name.encode() not in cmdline:
                    continue
                environ = (entry / "environ").read_bytes().split(b"\0")
                if f"WINEPREFIX={wanted}".encode() not in environ:
                    continue
                status = (entry / "status").read_text()
            except OSError:  # ended meanwhile
                continue
            fields = dict(re.findall(r"^(VmRSS|VmHWM):\s+(\d+) kB", status, re.M))
            if "VmRSS" in fields:
                return int(fields["VmRSS"]), int(fields["VmHWM"])
        raise RuntimeError(f"no Linux process runs {exe_name} in {wanted}")
