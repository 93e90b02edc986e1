"""Downloads that pick up where they stopped, on a 3 MB file: mirror 2 continuing what mirror 1 broke
off, and a later start that must not continue a part file of another file (a new release at the
mirror, another size at the store, a corrupted end of the part). Every file ends byte for byte the
mirror's; the demo store's served list tells what each request carried."""

import unittest

import ids
from harness import DEMO_LOGIN
from test_downloads import DOWNLOADS, NOTIFICATION_SEEN, RESUME_OVERLAP, DownloadCase, shell_size

SIZE = 3145728


class ResumeTest(DownloadCase):
    product_row = "* Nebula Engine"
    product_name = "Nebula Engine"
    product_id = "nebula"
    file_name = "NebulaBeta.zip"
    file_id = "nebula-beta"
    version = "0.9"
    file_size = SIZE
    file_size_text = "3.00 MB"

    # ---- helpers

    def interrupted_by_exit(self):
        """A first start whose download ends with the program's Exit after about 1 MB; returns the
        part file's size."""
        main = self.open_product()
        # 1.5 MB at once, then a trickle: the engine's growing read blocks bring about 1 MB to disk
        # at once, and the next block would take minutes.
        self.mirror(1, "slowafter", "1500000:4096")
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.wait_part(1000000)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)
        have = self.part.stat().st_size
        self.assertEqual(self.part.read_bytes(), self.served_bytes()[:have])
        self.mirror(1, "ok")
        return have

    def restarted(self):
        """The program started again, showing the product; the request log emptied."""
        main, _ = self.open_main_window(settings={**DEMO_LOGIN, **NOTIFICATION_SEEN, "FolderPath": DOWNLOADS})
        self.select_product(main)
        self.store.control("/__demo/reset-log", data=b"")
        return main

    def assert_whole(self, main):
        self.wait_completed(main)
        self.assertEqual(self.target.read_bytes(), self.served_bytes())
        self.assertFalse(self.part.exists())
        self.assertFalse(self.note.exists())
        self.assertIn(b"version=0.9\r\n", self.record.read_bytes())
        self.assert_no_message_box()
        self.wait_for(lambda: self.prefix.opened_files(), "the shell opening the file")

    # ---- tests

    def test_mirror_2_continues_where_mirror_1_broke_off_at_60_percent(self):
        main = self.open_product()
        cut = SIZE * 6 // 10
        self.mirror(1, "cut", cut)
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.assert_whole(main)
        # Mirror 2 was asked from past half the file, 64 KiB before the end of mirror 1's part.
        start = cut - RESUME_OVERLAP
        self.assertGreater(start, SIZE // 2)
        self.assertEqual(self.served(1), [("bytes=0-", cut)])
        self.assertEqual(self.served(2), [(f"bytes={start}-", SIZE - start)])
        self.assertLessEqual(cut + SIZE - start, SIZE + RESUME_OVERLAP)
        self.assertEqual(len(self.file_id_requests()), 1)
        self.screenshot(hwnd=main)

    def test_a_new_release_of_the_same_size_between_two_starts_is_begun_anew(self):
        # The store describes the file as before; the mirror's ETag and Last-Modified tell that
        # its content changed.
        have = self.interrupted_by_exit()
        self.store.control(f"/__demo/release?id={self.file_id}")
        main = self.restarted()
        self.assertEqual(self.driver.text(main, ids.IDC_FILE_STATUS),
                         self.not_downloaded_status().replace("Status: Not Downloaded", self.resumable_status(have)))
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.assert_whole(main)
        # (What the first reply sent before the program closed it depends on the link's buffers.)
        self.assertEqual([r for r, _ in self.served(1)], [f"bytes={have - RESUME_OVERLAP}-", "bytes=0-"])
        self.assertEqual(self.served(1)[1][1], SIZE)

    def test_a_new_release_of_another_size_between_two_starts_is_begun_anew(self):
        # The store gives the new size: the part is not this file's beginning, and the mirror is
        # asked for the whole file at once.
        self.interrupted_by_exit()
        self.store.control(f"/__demo/release?id={self.file_id}&size=3000000")
        self.file_size, self.file_size_text = 3000000, shell_size(3000000)
        main = self.restarted()
        self.assertEqual(self.driver.text(main, ids.IDC_FILE_STATUS), self.not_downloaded_status())
        self.assertFalse(self.driver.enabled(main, ids.IDC_OPEN_FILE))
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.assert_whole(main)
        self.assertEqual(self.served(1), [("bytes=0-", 3000000)])

    def test_a_corrupted_end_of_the_part_is_begun_anew(self):
        # The bytes the mirror sends again differ from those on disk.
        have = self.interrupted_by_exit()
        with open(self.part, "r+b") as part:
            part.seek(have - 100)
            part.write(b"\0" * 100)
        main = self.restarted()
        self.driver.click(main, ids.IDC_DOWNLOAD)
        self.assert_whole(main)
        self.assertEqual([r for r, _ in self.served(1)], [f"bytes={have - RESUME_OVERLAP}-", "bytes=0-"])
        self.screenshot(hwnd=main)


if __name__ == "__main__":
    unittest.main()
