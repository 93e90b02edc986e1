"""tests/e2e/ids.py: the ids the tests drive the program with come from res/*_ids.h, and headers
it cannot take a number from stop the import. Runs natively, without Wine."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

import ids  # noqa: E402


def parse(headers):
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in headers.items():
            (Path(tmp) / name).write_text(text)
        return ids.parse(tmp)


class IdsTest(unittest.TestCase):
    def test_the_program_headers_give_each_dialog_its_own_names(self):
        # 1116 is Logout in the main window and the preview of the coupon box.
        self.assertEqual((ids.IDC_LOGOUT, ids.IDC_COUPON_PREVIEW), (1116, 1116))
        self.assertEqual((ids.IDD_MAIN, ids.IDC_PRODUCT_LIST, ids.IDT_DOWNLOAD_POLL), (1114, 1118, 1143))
        self.assertEqual((ids.IDD_LOGIN, ids.IDC_LOGIN_CANCEL, ids.IDD_NOTIFICATION), (1001, 1010, 117))
        self.assertEqual(ids.ALL["IDB_CARD_BITMAP"], 1142)

    def test_headers_are_read(self):
        cases = [
            ("decimal, hexadecimal, a trailing comment",
             {"a_ids.h": "#pragma once\n#define IDD_A 113\n#define IDC_A_HEX 0x45A\n  #  define IDC_A_C 7 // note\n"},
             {"IDD_A": 113, "IDC_A_HEX": 0x45A, "IDC_A_C": 7}),
            ("the same name with the same value in two headers",
             {"a_ids.h": "#define IDI_APP_ICON 115\n", "b_ids.h": "#define IDI_APP_ICON 115\n"},
             {"IDI_APP_ICON": 115}),
            ("only *_ids.h counts",
             {"a_ids.h": "#define IDC_A 1\n", "resource.h": '#include "a_ids.h"\n#define IDC_A 2\n'},
             {"IDC_A": 1}),
        ]
        for what, headers, expected in cases:
            with self.subTest(what):
                self.assertEqual(parse(headers), expected)

    def test_headers_without_a_clear_number_stop_the_import(self):
        cases = [
            ("one name, two values",
             {"a_ids.h": "#define IDC_X 1\n", "b_ids.h": "\n#define IDC_X 2\n"},
             "b_ids.h:2: IDC_X is 2 here but 1 in a_ids.h:1"),
            ("a value that is not a number",
             {"a_ids.h": "#define IDC_X (IDC_Y + 1)\n"}, "a_ids.h:1: not a '#define NAME NUMBER'"),
            ("no header at all", {"resource.h": "#define IDC_X 1\n"}, "no *_ids.h"),
        ]
        for what, headers, message in cases:
            with self.subTest(what):
                with self.assertRaises(ids.IdError) as raised:
                    parse(headers)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
