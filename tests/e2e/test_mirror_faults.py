"""The download mirrors' faults, each against the real program: what the customer sees (the message,
the progress label, the file status) and that nothing on disk is lost. Every case starts from an
earlier, complete download of the product with its record, and replaces it: the earlier file and
record must stay byte for byte until a whole new file takes their place, and no part file may be
left behind but one that the next start continues."""

import time
import unittest
from pathlib import Path

import ids
from test_downloads import EARLIER_BYTES, FILE_ID, REMAINING, RESUME_OVERLAP, DownloadCase

PURCHASES_BODY = (b"action=getpurchases&version=2.11&tamo=2&email=demo@orvane.test&password=demopass1"
                  b"&vendorid=tolstd")


class MirrorFaultTest(DownloadCase):
    # ---- helpers

    def replace_with(self, mirror1, mirror2=("ok", None)):
        """Starts replacing the earlier download, with the mirrors switched to the given faults."""
        self.place_earlier_download()
        main = self.open_product(earlier=True)
        self.mirror(1, *mirror1)
        self.mirror(2, *mirror2)
        self.click_download_replacing(main)
        return main

    def assert_replaced(self, main, content, timeout=30):
        """The download completed: the new file and its new record replace the earlier ones."""
        self.wait_completed(main, timeout)
        self.assertEqual(self.target.read_bytes(), content)
        self.assertFalse(self.part.exists())
        record = self.record.read_bytes()
        self.assertIn(b"version=1.0\r\n", record)
        self.assertIn(b"filename=NorthernIsles.pak\r\n", record)
        status = self.driver.text(main, ids.IDC_FILE_STATUS)
        self.assertIn("Version Downloaded: 1.0\r\n", status)
        self.assert_no_message_box()
        self.wait_for(lambda: self.prefix.opened_files(), "the shell opening the file")

    def faults_seen(self, n):
        return [r.get("fault") for r in self.mirror_requests(n)]

    def changed_bytes(self):
        """The other file of the same size that a mirror in "changed" mode serves."""
        served = Path(self.store.control("/__demo/files")[FILE_ID]["path"])
        return (served.parent / f"{FILE_ID}.changed.bin").read_bytes()

    # ---- faults that the download survives

    def test_mirror_ignoring_the_range_serves_the_whole_file_from_its_first_byte(self):
        # 200 from byte 0, of the store's size: that is the file.
        main = self.replace_with(("norange", None))
        self.assert_replaced(main, self.served_bytes())
        self.assertEqual(self.faults_seen(1), ["norange"])
        self.assertEqual(self.mirror_requests(2), [])

    def test_body_longer_than_its_content_length_gives_the_announced_file(self):
        main = self.replace_with(("longbody", None))
        self.assert_replaced(main, self.served_bytes())
        self.assertEqual(self.faults_seen(1), ["longbody"])

    def test_mirror_1_down_and_mirror_2_up(self):
        main = self.replace_with(("down", 1))
        self.assert_replaced(main, self.served_bytes())
        self.assertEqual(len(self.mirror_requests(2)), 1)
        self.assertEqual(len(self.file_id_requests()), 1)

    def test_file_that_changes_between_the_mirrors_is_taken_whole_from_mirror_2(self):
        # Mirror 1 breaks off after 100000 bytes; mirror 2 serves another file of the same size.
        # Asked to continue, it sends bytes that differ from the end of the part: the file is
        # begun anew from mirror 2, never a splice of the two.
        main = self.replace_with(("cut", 100000), ("changed", None))
        self.wait_completed(main)
        changed = self.changed_bytes()  # written by the mirror when it first serves it
        self.assertNotEqual(changed[:100000], self.served_bytes()[:100000])
        self.assert_replaced(main, changed)
        self.assertEqual(self.faults_seen(1), ["cut:100000"])
        self.assertEqual(self.faults_seen(2), ["changed", "changed"])
        self.assertEqual([r["headers"].get("Range") for r in self.mirror_requests(2)],
                         [f"bytes={100000 - RESUME_OVERLAP}-", "bytes=0-"])

    def test_stall_after_n_bytes_is_given_up_and_mirror_2_completes(self):
        # Mirror 1 sends 100000 bytes, then holds the connection and sends nothing. The line goes
        # on falling meanwhile; after 30 s of silence the connection counts as broken and the
        # retry on mirror 2 brings the file.
        main = self.replace_with(("stallafter", 100000))
        d = self.driver
        self.wait_partial(main)
        time.sleep(2)
        first = d.text(main, ids.IDC_PROGRESS_TEXT)
        time.sleep(1.2)
        second = d.text(main, ids.IDC_PROGRESS_TEXT)
        self.assertRegex(first, REMAINING)
        self.assertRegex(second, REMAINING)
        self.assertNotEqual(first, second, "the line is rebuilt while nothing arrives")
        self.assertEqual(self.target.read_bytes(), EARLIER_BYTES, "the earlier file stays meanwhile")
        self.screenshot("stalled", hwnd=main)
        self.assert_replaced(main, self.served_bytes(), timeout=60)
        self.assertEqual(self.faults_seen(1), ["stallafter:100000"])
        self.assertEqual(len(self.mirror_requests(2)), 1)

    # ---- faults that end in the failure message

    def test_broken_replies_on_both_mirrors_fail_and_lose_nothing(self):
        self.place_earlier_download()
        main = self.open_product(earlier=True)
        # After the connection that closes early, what arrived is kept to be continued; the faults
        # after it meet that part and leave it as it is.
        part = 100000 - RESUME_OVERLAP + 100000
        faults = [("badrange", 0),   # a total beyond the file
                  ("badrange", 1),   # an unknown total
                  ("badrange", 2),   # no range at all
                  ("status", 416),   # range not satisfiable
                  ("error", 404),    # an error page
                  ("error", 500),
                  ("random", None),  # no HTTP reply at all
                  ("cut", 100000),   # the connection closes early
                  ("badrange", 0)]
        kept = 0
        for mode, arg in faults:
            with self.subTest(fault=mode, arg=arg):
                self.store.control("/__demo/reset-log", data=b"")
                self.mirror(1, mode, arg)
                self.mirror(2, mode, arg)
                self.click_download_replacing(main)
                self.failure_box(main)
                kept = part if mode == "cut" else kept
                self.assert_earlier_download_kept(main, part=kept)
                fault = mode + (f":{arg}" if arg is not None else "")
                self.assertEqual(self.faults_seen(1), [fault])
                self.assertEqual(self.faults_seen(2), [fault])
        self.screenshot(hwnd=main)

    def test_a_file_of_another_size_than_the_store_gave_fails_on_both_mirrors(self):
        # The store's purchase record says the file has one byte more than the mirrors serve.
        reply = self.store.control("/orvanepurchase1.asp", data=PURCHASES_BODY)
        rows = reply.split("|")
        for i, row in enumerate(rows):
            fields = row.split("*")
            if fields[0].lstrip("\n") == "harbordlc1":
                self.assertEqual(fields[4], "262144")
                fields[4] = "262145"
                rows[i] = "*".join(fields)
        canned = "|".join(rows)
        self.assertNotEqual(canned, reply)
        self.store.control("/__demo/canned?path=/orvanepurchase1.asp&action=getpurchases",
                           data=canned.encode("latin-1"))
        main = self.replace_with(("ok", None))
        self.failure_box(main)
        self.assert_earlier_download_kept(main)
        self.assertEqual(len(self.mirror_requests(1)), 1)
        self.assertEqual(len(self.mirror_requests(2)), 1)

    def test_a_mirror_slowing_to_a_trickle_keeps_the_line_moving_and_a_cancel_loses_nothing(self):
        main = self.replace_with(("slowafter", "100000:10240"))
        d = self.driver
        self.wait_partial(main)
        labels = []
        for _ in range(4):
            time.sleep(0.6)
            labels.append(d.text(main, ids.IDC_PROGRESS_TEXT))
        for label in labels:
            self.assertRegex(label, REMAINING)
        self.assertEqual(len(set(labels)), len(labels), labels)
        d.click(main, ids.IDC_CANCEL_DOWNLOAD)
        self.wait_for(lambda: d.text(main, ids.IDC_PROGRESS_TEXT) == "Download Canceled", "the cancel", timeout=5)
        self.wait_for(lambda: d.enabled(main, ids.IDC_PRODUCT_LIST), "the product list enabled again")
        self.assert_earlier_download_kept(main)
        self.assert_no_message_box()
        self.assertEqual(self.mirror_requests(2), [])


if __name__ == "__main__":
    unittest.main()
