"""Downloads in the real program against the demo store's mirrors: progress, the completed file
with its record, the retry on mirror 2, failures of both mirrors, cancelling, a file that already
exists, a stalled mirror, and what an exit or a logout during a download leaves."""

import re
import time
import unittest
from datetime import datetime, timedelta
from pathlib import Path

import ids
from harness import DEMO_LOGIN, LOGIN_TITLE, DriverError, WineTestCase

# The store's notification (id 42) counts as seen: no notification opens over the window.
NOTIFICATION_SEEN = {"tolstdnotifyid": "42"}
DOWNLOADS = r"C:\orvane-downloads"

# An owned product with one file of 256 KB whose extension the test prefix hands to the open
# recorder.
PRODUCT_ROW = "* Harbor Lights: Northern Isles"
PRODUCT_NAME = "Harbor Lights: Northern Isles"
PRODUCT_ID = "harbordlc1"
FILE_NAME = "NorthernIsles.pak"
FILE_ID = "harbor-dlc1"
VERSION = "1.0"
WINDOWS_TARGET = DOWNLOADS + r"\OrvanePurchase\tolstd" + "\\" + FILE_NAME

FAILED = "Error downloading file. Please try again soon or contact support if you keep getting this error."
REMAINING = re.compile(r"^Remaining: (\d+ Hrs )?(\d+ Min )?\d+ Sec \((?P<amount>[^()]+) of (?P<size>[^()]+)\) "
                       r"\d+\.\d\d (Bytes|KB|MB)/sec$")
# An earlier, complete download of the product, of another version, with its record.
EARLIER_BYTES = b"an earlier, complete download of the file\r\n" * 4000
EARLIER_RECORD = (f"orvaneproduct={PRODUCT_NAME}\r\norvaneproductid={PRODUCT_ID}\r\nfilename={FILE_NAME}\r\n"
                  "date=Mon Jan 01 10:00:00 2024\r\nversion=0.9\r\n").encode("latin-1")
EARLIER_STATUS = (f"File: {FILE_NAME}\r\nDownloaded on: Mon Jan 01 10:00:00 2024\r\nVersion Downloaded: 0.9\r\n"
                  f"Available Version: {VERSION}")
# Bytes a continued download asks for again, before the end of what is on disk.
RESUME_OVERLAP = 65536


def shell_size(n):
    """A byte count as the shell's short size text shows it: three significant digits, cut."""
    if n < 1024:
        return f"{n} bytes"
    for limit, divisor, scale, decimals, unit in ((10240, 10.24, 100, 2, "KB"), (102400, 102.4, 10, 1, "KB"),
                                                  (1024000, 1024, 1, 0, "KB"), (10485760, 10485.76, 100, 2, "MB"),
                                                  (104857600, 104857.6, 10, 1, "MB"), (1048576000, 1048576, 1, 0, "MB")):
        if n < limit:
            return f"{int(n / divisor) / scale:.{decimals}f} {unit}"
    raise ValueError(n)


RECORD_DATE = re.compile(r"^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                         r"\d\d \d\d:\d\d:\d\d \d{4}$")


class DownloadCase(WineTestCase):
    """The product folder inside the test's prefix, and what the download tests share. The
    product is the 256 KB Northern Isles unless a test class names another."""

    product_row = PRODUCT_ROW
    product_name = PRODUCT_NAME
    product_id = PRODUCT_ID
    file_name = FILE_NAME
    file_id = FILE_ID
    version = VERSION
    file_size = 262144
    file_size_text = "256 KB"

    def setUp(self):
        super().setUp()
        # The download folder lies inside the prefix, where the test reads it from Linux.
        downloads = self.prefix.path / "drive_c" / "orvane-downloads"
        downloads.mkdir()
        self.product_folder = downloads / "OrvanePurchase" / "tolstd"
        self.target = self.product_folder / self.file_name
        self.record = self.product_folder / (self.file_name + ".cfg")
        # Where the download is written until it is complete and recorded, and the note beside it
        # that lets a later start continue it.
        self.part = self.product_folder / (self.file_name + ".tmp")
        self.note = self.product_folder / (self.file_name + ".tmp.resume")

    # ---- helpers

    def open_product(self, earlier=False):
        """Starts the program logged in and shows the product; returns the main window. With
        earlier, the status shows the earlier download placed by place_earlier_download()."""
        main, passed = self.open_main_window(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN, "FolderPath": DOWNLOADS})
        self.assertEqual(passed, [], "the remembered login needs no dialog")
        self.select_product(main)
        self.size_text = self.served_size_text()
        status = self.driver.text(main, ids.IDC_FILE_STATUS)
        if earlier:
            self.assertEqual(status, EARLIER_STATUS)
        else:
            self.assertEqual(status, self.not_downloaded_status())
        self.assertTrue(self.driver.enabled(main, ids.IDC_DOWNLOAD))
        self.store.control("/__demo/reset-log", data=b"")
        return main

    def served_size_text(self):
        """The size text of the product's file, as the shell writes it."""
        size = self.store.control("/__demo/files")[self.file_id]["size"]
        self.assertEqual(size, self.file_size)
        return self.file_size_text

    def resumable_status(self, have):
        """The status line of a download that the next start continues."""
        return f"Status: Incomplete ({shell_size(have)} of {self.file_size_text}), can be resumed"

    def wait_part(self, at_least):
        """Until the part file holds at least that many bytes; returns its size."""
        return self.wait_for(lambda: self.part.exists() and self.part.stat().st_size >= at_least
                             and self.part.stat().st_size, f"{at_least} bytes in the part file", timeout=30)

    def served(self, n):
        """What mirror n sent for each of its requests since the log was emptied: (Range, bytes)."""
        return [(e["range"], e["bytes"]) for e in self.store.control("/__demo/served")
                if e["listener"] == f"mirror{n}"]

    def not_downloaded_status(self):
        return (f"File: {self.file_name}\r\nFile Size: {self.file_size_text}\r\n"
                f"Available Version: {self.version}\r\nStatus: Not Downloaded")

    def place_earlier_download(self):
        """An earlier, complete download of the product with its record, as a previous version of
        the program left it."""
        self.product_folder.mkdir(parents=True, exist_ok=True)
        self.target.write_bytes(EARLIER_BYTES)
        self.record.write_bytes(EARLIER_RECORD)

    def assert_earlier_download_kept(self, main, part=0):
        """The earlier file and its record are byte for byte as they were, and the product shows
        the earlier download. With part, a part file of that many bytes of the new file is kept to
        be continued, and the status says so; otherwise none is left."""
        self.assertEqual(self.target.read_bytes(), EARLIER_BYTES, "the earlier file is untouched")
        self.assertEqual(self.record.read_bytes(), EARLIER_RECORD, "its record is untouched")
        if part:
            self.assertEqual(self.part.read_bytes(), self.served_bytes()[:part])
            self.assertEqual(self.driver.text(main, ids.IDC_FILE_STATUS),
                             EARLIER_STATUS + "\r\n" + self.resumable_status(part))
        else:
            self.assertFalse(self.part.exists(), "no part file is left")
            self.assertEqual(self.driver.text(main, ids.IDC_FILE_STATUS), EARLIER_STATUS)
        self.assertTrue(self.driver.enabled(main, ids.IDC_OPEN_FILE))
        self.assertEqual(self.prefix.opened_files(), [])

    def click_download_replacing(self, main):
        """Download File on a product whose file is there, answered Yes."""
        self.driver.click(main, ids.IDC_DOWNLOAD)
        box = self.driver.message_box(15000)
        self.assertEqual(box["title"], "File Already Exists")
        yes = [b["id"] for b in box["buttons"] if b["text"].replace("&", "") == "Yes"]
        self.driver.press(box["hwnd"], yes[0])
        self.driver.wait_gone(box["hwnd"])

    def start_download(self, main, mode, arg=None):
        """Switches mirror 1 to a mode, presses Download File and waits for the first bytes."""
        self.mirror(1, mode, arg)
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_partial(main)

    def wait_partial(self, main):
        """Until the download is under way and the label counts some bytes."""
        def partial():
            m = REMAINING.match(self.driver.text(main, ids.IDC_PROGRESS_TEXT))
            return m and m["amount"] != "0 bytes"
        self.wait_for(partial, "a partial download", timeout=30)

    def failure_box(self, main, text=FAILED, timeout=60):
        """Waits for the download's failure message, checks it and presses OK."""
        box = self.wait_for(lambda: self.driver.message_box(0), "the failure message", timeout)
        self.assertEqual(box["text"], text)
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.driver.press(box["hwnd"], box["buttons"][0]["id"])
        self.driver.wait_gone(box["hwnd"])
        # The list is enabled before the message; Download File and Cancel once the message is
        # answered (one after the other: the wait takes both).
        self.wait_for(lambda: self.driver.enabled(main, ids.IDC_PRODUCT_LIST)
                      and self.driver.enabled(main, ids.IDC_DOWNLOAD)
                      and not self.driver.enabled(main, ids.IDC_CANCEL_DOWNLOAD),
                      "the list and Download File enabled again, Cancel not")
        self.assertNotEqual(self.driver.text(main, ids.IDC_PROGRESS_TEXT), "Download Completed")

    def select_product(self, main):
        rows = [row[0] for row in self.wait_for(
            lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["rows"], "the product list")]
        self.driver.list_select(main, ids.IDC_PRODUCT_LIST, rows.index(self.product_row))
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PRODUCT_TITLE) == self.product_name,
                      "the product's panel")

    def mirror(self, n, mode, arg=None):
        self.store.control(f"/__demo/mirror?n={n}&mode={mode}" + (f"&arg={arg}" if arg is not None else ""))

    def served_bytes(self):
        """The file as the mirrors serve it."""
        return Path(self.store.control("/__demo/files")[self.file_id]["path"]).read_bytes()

    def mirror_requests(self, n):
        return self.store.requests(listener=f"mirror{n}")

    def file_id_requests(self):
        return self.store.requests(path="/orvanegetfile.asp")

    def wait_completed(self, main, timeout=30):
        """Until the finished download has given the product list back."""
        self.wait_for(lambda: self.driver.text(main, ids.IDC_PROGRESS_TEXT) == "Download Completed"
                      and self.driver.enabled(main, ids.IDC_PRODUCT_LIST), "the completed download", timeout)

    def assert_no_message_box(self):
        with self.assertRaises(DriverError, msg="no message box is open"):
            self.driver.message_box(0)

    def assert_nothing_kept(self, main):
        """A download that did not complete leaves neither a file nor a record, and says so."""
        self.assertFalse(self.target.exists(), "no partial file is left")
        self.assertFalse(self.part.exists(), "no part file is left")
        self.assertFalse(self.record.exists(), "no record is written")
        self.assertEqual(self.driver.text(main, ids.IDC_FILE_STATUS), self.not_downloaded_status())
        self.assertFalse(self.driver.enabled(main, ids.IDC_OPEN_FILE))
        self.assertEqual(self.prefix.opened_files(), [])

    def assert_record(self, written_after, written_before):
        """The record beside the file: five lines ending in CR LF; returns its date."""
        data = self.record.read_bytes()
        self.assertTrue(data.endswith(b"\r\n"), data)
        lines = data[:-2].split(b"\r\n")
        self.assertEqual(len(lines), 5, data)
        self.assertNotIn(b"\n", b"".join(lines), "every line ends in CR LF")
        text = [line.decode("latin-1") for line in lines]
        self.assertEqual(text[0], f"orvaneproduct={self.product_name}")
        self.assertEqual(text[1], f"orvaneproductid={self.product_id}")
        self.assertEqual(text[2], f"filename={self.file_name}")
        self.assertEqual(text[4], f"version={self.version}")
        self.assertTrue(text[3].startswith("date="), text[3])
        date = text[3][len("date="):]
        self.assertRegex(date, RECORD_DATE)
        when = datetime.strptime(date, "%a %b %d %H:%M:%S %Y")
        self.assertEqual(when.strftime("%a"), date[:3], "the weekday belongs to the date")
        # The local time of writing (the prefix runs in the host's time zone).
        slack = timedelta(minutes=2)
        self.assertTrue(written_after - slack <= when <= written_before + slack, (date, written_after, written_before))
        return date



class DownloadTest(DownloadCase):
    def test_download_shows_progress_then_records_and_opens_the_file(self):
        main = self.open_product()
        d = self.driver
        self.mirror(1, "slow", 40960)  # 256 KB in about six seconds
        started = datetime.now().replace(microsecond=0)
        d.click(main, ids.IDC_DOWNLOAD)

        samples = []

        def sample():
            # A label and a bar position of the same poll: the label is the same before and after
            # (polls come every 500 ms, so a second try finds them settled).
            for _ in range(5):
                label = d.text(main, ids.IDC_PROGRESS_TEXT)
                pos = d.progress(main, ids.IDC_PROGRESS_BAR)["pos"]
                if d.text(main, ids.IDC_PROGRESS_TEXT) == label:
                    samples.append((label, pos))
                    return label, pos
            return "", -1

        def midway():
            label, pos = sample()
            return label.startswith("Remaining: ") and 20 <= pos <= 80

        self.wait_for(midway, "the download half-way", timeout=30)
        label = samples[-1][0]
        m = REMAINING.match(label)
        self.assertIsNotNone(m, label)
        self.assertEqual(m["size"], self.size_text)
        self.assertFalse(d.enabled(main, ids.IDC_PRODUCT_LIST), "the product cannot change during a download")
        self.assertFalse(d.enabled(main, ids.IDC_CATEGORY_BOX), "nor can the list be refilled")
        self.assertTrue(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD))
        self.assertFalse(d.enabled(main, ids.IDC_DOWNLOAD))
        self.assertFalse(d.enabled(main, ids.IDC_OPEN_FILE))
        self.screenshot("midway", hwnd=main)

        self.wait_for(lambda: sample()[0] == "Download Completed" and d.enabled(main, ids.IDC_PRODUCT_LIST),
                      "the completed download", timeout=30)
        finished = datetime.now()
        mirrors = [(r["listener"], r["path"], r.get("fault")) for r in self.store.log() if "mirror" in r["listener"]]
        self.assertEqual(mirrors, [("mirror1", f"/sendfile.php?id={FILE_ID}", "slow:40960")], samples)

        # The bar moved forward while the label counted the bytes.
        moving = [pos for label, pos in samples if label.startswith("Remaining: ")]
        self.assertGreaterEqual(len(set(p for p in moving if 0 < p < 100)), 2, samples)
        self.assertEqual(moving, sorted(moving), samples)
        for label in {label for label, _ in samples if label.startswith("Remaining: ")}:
            self.assertRegex(label, REMAINING)

        served = self.served_bytes()
        self.assertEqual(self.target.stat().st_size, len(served))
        self.assertEqual(self.target.read_bytes(), served)
        date = self.assert_record(started, finished)
        self.assertEqual(d.text(main, ids.IDC_FILE_STATUS),
                         f"File: {FILE_NAME}\r\nDownloaded on: {date}\r\nVersion Downloaded: {VERSION}\r\n"
                         f"Available Version: {VERSION}")
        self.assertTrue(d.enabled(main, ids.IDC_OPEN_FILE))
        self.assertFalse(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD))
        self.assertTrue(d.enabled(main, ids.IDC_CATEGORY_BOX))
        self.wait_for(lambda: self.prefix.opened_files(), "the shell opening the file")
        self.assertEqual(len(self.prefix.opened_files()), 1)
        self.assertTrue(self.prefix.opened_files()[0].endswith(f'"{WINDOWS_TARGET}"'), self.prefix.opened_files())
        self.assertEqual(len(self.file_id_requests()), 1)
        self.assert_no_message_box()
        self.screenshot(hwnd=main)

    def _retry_completes_on_mirror_2(self, fault, arg=None, second_range="bytes=0-"):
        main = self.open_product()
        self.mirror(1, fault, arg)
        started = datetime.now().replace(microsecond=0)
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_completed(main)

        first, second = self.mirror_requests(1), self.mirror_requests(2)
        self.assertEqual(len(first), 1, first)
        self.assertEqual(len(second), 1, second)
        self.assertEqual(first[0]["fault"], fault + (f":{arg}" if arg is not None else ""))
        self.assertEqual(first[0]["path"], f"/sendfile.php?id={FILE_ID}")
        self.assertEqual(second[0]["path"], first[0]["path"], "the retry asks for the same file")
        self.assertEqual(second[0]["headers"].get("Range"), second_range)
        self.assertEqual(len(self.file_id_requests()), 1, "the retry reuses the file id")
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assert_record(started, datetime.now())
        self.assert_no_message_box()
        self.wait_for(lambda: self.prefix.opened_files(), "the shell opening the file")

    def test_mirror_1_down_retries_once_on_mirror_2(self):
        self._retry_completes_on_mirror_2("down")

    def test_retry_continues_the_part_that_mirror_1_cut_short(self):
        # The first attempt leaves 100000 bytes; the retry asks the store nothing and mirror 2 for
        # the rest, from 64 KiB before the end of the part.
        self._retry_completes_on_mirror_2("cut", 100000, f"bytes={100000 - RESUME_OVERLAP}-")
        self.assertFalse(self.part.exists())
        self.assertFalse(self.note.exists())

    def test_both_mirrors_down_reports_the_failure_and_keeps_nothing(self):
        main = self.open_product()
        d = self.driver
        self.mirror(1, "down")
        self.mirror(2, "down")
        d.click(main, ids.IDC_DOWNLOAD)

        box = d.message_box(30000)
        self.assertEqual(box["text"], FAILED)
        self.assertEqual(box["title"], "Error")
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.screenshot(hwnd=box["hwnd"])
        d.press(box["hwnd"], box["buttons"][0]["id"])
        d.wait_gone(box["hwnd"])

        self.wait_for(lambda: d.enabled(main, ids.IDC_PRODUCT_LIST) and d.enabled(main, ids.IDC_DOWNLOAD),
                      "the list and Download File enabled again")
        self.assertFalse(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD))
        self.assert_nothing_kept(main)
        self.assertEqual(len(self.mirror_requests(1)), 1)
        self.assertEqual(len(self.mirror_requests(2)), 1)
        self.assertEqual(len(self.file_id_requests()), 1)

    def test_cancel_midway_deletes_the_partial_file(self):
        main = self.open_product()
        d = self.driver
        self.start_download(main, "slow", 20480)  # 256 KB in about thirteen seconds
        self.assertFalse(self.target.exists(), "the partial file has only its part name")
        d.click(main, ids.IDC_CANCEL_DOWNLOAD)

        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Canceled", "the cancelled download")
        self.wait_for(lambda: not self.part.exists(), "the partial file deleted", timeout=5)
        self.assertTrue(d.enabled(main, ids.IDC_DOWNLOAD))
        self.assertFalse(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD))
        self.assertTrue(d.enabled(main, ids.IDC_PRODUCT_LIST))
        self.assertEqual(d.progress(main, ids.IDC_PROGRESS_BAR)["pos"], 0)
        self.assert_nothing_kept(main)
        self.assert_no_message_box()
        self.assertEqual(self.mirror_requests(2), [], "a cancel is not retried on mirror 2")
        self.screenshot(hwnd=main)

        # The next download starts from nothing and completes.
        self.mirror(1, "ok")
        d.click(main, ids.IDC_DOWNLOAD)
        self.wait_completed(main)
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assertTrue(self.record.exists())

    def test_file_cut_short_by_both_mirrors_is_continued_by_the_next_start(self):
        main = self.open_product()
        d = self.driver
        self.mirror(1, "cut", 100000)
        self.mirror(2, "cut", 100000)
        d.click(main, ids.IDC_DOWNLOAD)

        labels = []

        def failure_box():
            labels.append(d.text(main, ids.IDC_PROGRESS_TEXT))
            return d.message_box(0)  # raises while there is none

        box = self.wait_for(failure_box, "the failure message", timeout=30)
        self.assertEqual(box["text"], FAILED)
        self.assertNotIn("Download Completed", labels)
        d.press(box["hwnd"], box["buttons"][0]["id"])
        d.wait_gone(box["hwnd"])

        self.wait_for(lambda: d.enabled(main, ids.IDC_PRODUCT_LIST) and d.enabled(main, ids.IDC_DOWNLOAD),
                      "the list and Download File enabled again")
        self.assertNotEqual(d.text(main, ids.IDC_PROGRESS_TEXT), "Download Completed")
        self.assertEqual([r["fault"] for r in self.mirror_requests(1) + self.mirror_requests(2)],
                         ["cut:100000", "cut:100000"])
        # Mirror 2 went on from 64 KiB before the end of mirror 1's part. Nothing has the file's
        # name, and what arrived is kept to be continued.
        have = 100000 - RESUME_OVERLAP + 100000
        self.assertEqual(self.served(2), [(f"bytes={100000 - RESUME_OVERLAP}-", 100000)])
        self.assertFalse(self.target.exists())
        self.assertFalse(self.record.exists())
        self.assertEqual(self.part.read_bytes(), self.served_bytes()[:have])
        self.assertEqual(d.text(main, ids.IDC_FILE_STATUS),
                         self.not_downloaded_status().replace("Status: Not Downloaded", self.resumable_status(have)))
        self.assertFalse(d.enabled(main, ids.IDC_OPEN_FILE))
        self.screenshot("resumable", hwnd=main)

        # The next Download File continues it on mirror 1.
        self.store.control("/__demo/reset-log", data=b"")
        self.mirror(1, "ok")
        self.mirror(2, "ok")
        d.click(main, ids.IDC_DOWNLOAD)
        self.wait_completed(main)
        self.assertEqual(self.served(1), [(f"bytes={have - RESUME_OVERLAP}-", self.file_size - have + RESUME_OVERLAP)])
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assertFalse(self.part.exists())
        self.assertFalse(self.note.exists())
        self.assertTrue(self.record.exists())

    def test_existing_file_is_replaced_only_after_yes(self):
        main = self.open_product()
        d = self.driver
        d.click(main, ids.IDC_DOWNLOAD)
        self.wait_completed(main)
        self.wait_for(lambda: self.prefix.opened_files(), "the shell opening the file")
        file_before, record_before = self.target.read_bytes(), self.record.read_bytes()

        # Shown again, the downloaded product can be downloaded again.
        d.list_select(main, ids.IDC_PRODUCT_LIST, 0)
        self.wait_for(lambda: d.text(main, ids.IDC_PRODUCT_TITLE) != PRODUCT_NAME, "another product")
        self.select_product(main)
        self.assertTrue(d.enabled(main, ids.IDC_DOWNLOAD))
        self.store.control("/__demo/reset-log", data=b"")

        d.click(main, ids.IDC_DOWNLOAD)
        box = d.message_box(15000)
        self.assertEqual(box["title"], "File Already Exists")
        self.assertEqual(box["text"], "The selected file already exists. Do you wish to delete the existing file and "
                                      "re-download?")
        buttons = {b["text"].replace("&", ""): b["id"] for b in box["buttons"]}  # "&Yes": Alt+Y
        self.assertEqual(set(buttons), {"Yes", "No"})
        self.screenshot("question", hwnd=box["hwnd"])
        d.press(box["hwnd"], buttons["No"])
        d.wait_gone(box["hwnd"])

        d.list_rows(main, ids.IDC_PRODUCT_LIST, 1)  # the window has handled the answer
        self.assertEqual(self.target.read_bytes(), file_before)
        self.assertEqual(self.record.read_bytes(), record_before)
        self.assertEqual(self.store.requests(listener="store-https"), [], "No asks nothing of the store")
        self.assertTrue(d.enabled(main, ids.IDC_DOWNLOAD))
        self.assertTrue(d.enabled(main, ids.IDC_OPEN_FILE))

        d.click(main, ids.IDC_DOWNLOAD)
        box = d.message_box(15000)
        self.assertEqual(box["title"], "File Already Exists")
        d.press(box["hwnd"], buttons["Yes"])
        self.wait_for(lambda: len(self.prefix.opened_files()) == 2, "the new download opened", timeout=30)
        self.wait_completed(main)
        self.assertEqual(len(self.file_id_requests()), 1)
        self.assertEqual(len(self.mirror_requests(1)), 1)
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assertTrue(self.record.exists())

    def _interrupted_then_restarted(self, earlier, how):
        """A download ended by the program's end (Exit, or the process killed) while the file
        trickles in; the next start shows it can be resumed and continues it."""
        if earlier:
            self.place_earlier_download()
        main = self.open_product(earlier)
        d = self.driver
        # 150000 bytes at once, then a trickle: the engine's growing read blocks bring about 120 KB
        # to disk at once, and the next block would take a minute.
        self.mirror(1, "slowafter", "150000:2048")
        if earlier:
            self.click_download_replacing(main)
        else:
            d.click(main, ids.IDC_DOWNLOAD)
        self.wait_partial(main)
        self.wait_part(100000)
        self.assertFalse(d.enabled(main, ids.IDC_OPEN_FILE))
        if how == "exit":
            d.click(main, ids.IDC_EXIT)
            self.assertEqual(d.wait_exit(15000), 0, "the program ends normally in the middle of a download")
        else:
            d.call("kill")
            self.wait_for(lambda: not d.call("running"), "the killed program gone")

        # Under the product's name the ended program left only what was complete before; the part
        # file holds the beginning of the file, with its note.
        if earlier:
            self.assertEqual(self.target.read_bytes(), EARLIER_BYTES)
            self.assertEqual(self.record.read_bytes(), EARLIER_RECORD)
        else:
            self.assertFalse(self.target.exists())
            self.assertFalse(self.record.exists())
        have = self.part.stat().st_size
        self.assertTrue(100000 <= have < self.file_size, have)
        self.assertEqual(self.part.read_bytes(), self.served_bytes()[:have])
        self.assertIn(f"orvaneproductid={self.product_id}\r\n".encode(), self.note.read_bytes())

        self.mirror(1, "ok")
        main, _ = self.open_main_window(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN, "FolderPath": DOWNLOADS})
        self.select_product(main)
        status = d.text(main, ids.IDC_FILE_STATUS)
        if earlier:
            self.assertEqual(status, EARLIER_STATUS + "\r\n" + self.resumable_status(have))
        else:
            self.assertEqual(status, self.not_downloaded_status().replace("Status: Not Downloaded",
                                                                          self.resumable_status(have)))
        self.assertEqual(d.enabled(main, ids.IDC_OPEN_FILE), earlier, "only a whole file opens")
        self.screenshot("restarted", hwnd=main)

        # The next download of the file asks from 64 KiB before the end of what had arrived.
        self.store.control("/__demo/reset-log", data=b"")
        if earlier:
            self.click_download_replacing(main)
        else:
            d.click(main, ids.IDC_DOWNLOAD)
        self.wait_completed(main)
        self.assertEqual(self.served(1), [(f"bytes={have - RESUME_OVERLAP}-", self.file_size - have + RESUME_OVERLAP)])
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assertFalse(self.part.exists())
        self.assertFalse(self.note.exists())
        self.assertIn(b"version=1.0\r\n", self.record.read_bytes())

    def test_exit_midway_then_the_next_start_continues(self):
        self._interrupted_then_restarted(earlier=False, how="exit")

    def test_killed_midway_then_the_next_start_continues(self):
        self._interrupted_then_restarted(earlier=False, how="kill")

    def test_exit_midway_through_a_replacement_keeps_the_earlier_download_and_continues(self):
        self._interrupted_then_restarted(earlier=True, how="exit")

    def test_cancelled_replacement_leaves_the_earlier_file_byte_identical(self):
        self.place_earlier_download()
        main = self.open_product(earlier=True)
        d = self.driver
        self.mirror(1, "slow", 20480)
        self.click_download_replacing(main)
        self.wait_partial(main)
        self.assertEqual(self.target.read_bytes(), EARLIER_BYTES, "untouched while the new file comes in")
        d.click(main, ids.IDC_CANCEL_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Canceled", "the cancelled download")
        self.wait_for(lambda: d.enabled(main, ids.IDC_PRODUCT_LIST) and d.enabled(main, ids.IDC_DOWNLOAD),
                      "the list and Download File enabled again")
        self.assert_earlier_download_kept(main)
        self.assertFalse(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD))
        self.assert_no_message_box()
        self.assertEqual(self.mirror_requests(2), [])
        self.screenshot(hwnd=main)

    def test_cancel_on_a_stalled_mirror_ends_within_a_second(self):
        main = self.open_product()
        d = self.driver
        # 100000 bytes, then the mirror holds the connection and sends nothing more.
        self.start_download(main, "stallafter", 100000)
        time.sleep(1.5)  # the link has stopped
        speeds = []
        for _ in range(3):
            label = d.text(main, ids.IDC_PROGRESS_TEXT)
            self.assertRegex(label, REMAINING)
            speeds.append(label)
            time.sleep(0.6)
        # Nothing arrives: at every poll the speed is lower than before.
        rates = [float(re.search(r"\) (\d+\.\d\d) ", label).group(1)) * {"Bytes": 1, "KB": 1024, "MB": 1048576}[
                     re.search(r" (Bytes|KB|MB)/sec$", label).group(1)] for label in speeds]
        self.assertEqual(rates, sorted(rates, reverse=True), speeds)
        self.assertEqual(len(set(rates)), 3, speeds)
        self.screenshot("stalled", hwnd=main)

        pressed = time.monotonic()
        d.click(main, ids.IDC_CANCEL_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Canceled", "the cancel", timeout=5)
        took = time.monotonic() - pressed
        print(f"  Download Canceled {took * 1000:.0f} ms after the click (poll period 500 ms)")
        # The label changes at the window's next poll after the worker has stopped: within a
        # second (the measurement includes the driver's own round trips).
        self.assertLess(took, 1.0)
        self.wait_for(lambda: d.enabled(main, ids.IDC_PRODUCT_LIST), "the product list enabled again")
        self.assert_nothing_kept(main)
        self.assert_no_message_box()
        self.assertEqual(self.mirror_requests(2), [], "a cancel is not retried on mirror 2")
        self.screenshot(hwnd=main)

    def test_logout_during_a_download_keeps_cancel_usable(self):
        main = self.open_product()
        d = self.driver
        self.start_download(main, "slow", 20480)

        d.click(main, ids.IDC_LOGOUT)
        box = d.message_box(15000)
        self.assertEqual(box["title"], "Logout Confirmation")
        d.press(box["hwnd"], [b["id"] for b in box["buttons"] if b["text"].replace("&", "") == "Yes"][0])
        # The start-up after the logout asks for a login: declined, it says so.
        login = d.wait_window(LOGIN_TITLE, 15000)
        d.click(login, ids.IDC_LOGIN_CANCEL)
        d.wait_gone(login, 10000)
        box = d.message_box(15000)
        self.assertIn("We could not log you into your Orvane account", box["text"])
        d.press(box["hwnd"], box["buttons"][0]["id"])
        d.wait_gone(box["hwnd"])

        self.assertEqual(d.text(main, ids.IDC_LOGIN_HEADER), "You are not logged in.")
        self.assertTrue(d.enabled(main, ids.IDC_CANCEL_DOWNLOAD), "Cancel stays usable")
        self.assertFalse(d.enabled(main, ids.IDC_DOWNLOAD), "Download File stays unusable")
        label = d.text(main, ids.IDC_PROGRESS_TEXT)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) != label
                      and d.text(main, ids.IDC_PROGRESS_TEXT).startswith("Remaining: "), "the download going on")
        self.screenshot("logged-out", hwnd=main)

        d.click(main, ids.IDC_CANCEL_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Canceled", "the cancelled download")
        self.wait_for(lambda: not d.enabled(main, ids.IDC_CANCEL_DOWNLOAD), "Cancel done")
        self.assertFalse(d.enabled(main, ids.IDC_DOWNLOAD), "nothing to download for a customer not logged in")
        self.assertFalse(self.target.exists())
        self.assertFalse(self.part.exists())
        self.assertFalse(self.record.exists())
        self.assertEqual(self.mirror_requests(2), [])


if __name__ == "__main__":
    unittest.main()
