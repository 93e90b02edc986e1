"""The vendor's notification in the real program: it appears over the painted main window, "Hide
This Message" remembers its number for the next start, and a newer number shows again."""

import json
import re
import subprocess
import time

import ids
from harness import DEMO_LOGIN, LOGIN_TITLE, MAIN_TITLE, REPO, WineTestCase
from winconst import IDOK, VK_ESCAPE

NOTIFY_TITLE = "Tollan Studios Notifications"
NOTIFY_BODY = "tamo=2&action=tamonotify&vendorid=tolstd"
REMEMBERED = "tolstdnotifyid"
HIDE_NOTICE = ("This notification will be hidden when you restart this application. New notifications from "
               "Tollan Studios will still appear.")
SEED_TEXT = json.loads((REPO / "tools/demo-store/seed.json").read_text(encoding="utf-8"))["notification"]["text"]


def crlf(text):
    return re.sub(r"\r\n|\r|\n", "\r\n", text)


def colours(png, rect):
    """The number of distinct colours inside rect = (left, top, right, bottom) of a screenshot."""
    left, top, right, bottom = rect
    out = subprocess.run(["convert", str(png), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                          "-format", "%k", "info:"], check=True, capture_output=True, timeout=30).stdout
    return int(out)


def pixel(png, x, y):
    """The (r, g, b) of one pixel of a screenshot."""
    out = subprocess.run(["convert", str(png), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], check=True,
                         capture_output=True, timeout=30, text=True).stdout
    return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out).groups())


class NotificationTest(WineTestCase):
    notifications = True

    def notify_requests(self):
        return [r for r in self.store.requests(path="/orvanepurchase1.asp") if "action=tamonotify" in r["body"]]

    def windows_titled(self, title):
        return [w for w in self.driver.call("windows", "all") if w["title"] == title and w["pid"] == self.program_pid]

    def start_to_notification(self, settings=DEMO_LOGIN):
        self.start_program(settings=settings)
        main = self.wait_main_window()
        dialog = self.driver.wait_window(NOTIFY_TITLE, 30000)
        return main, dialog

    def assert_no_notification(self, main):
        """The program asked and shows nothing: once the request is logged, a reply of the window
        (it answers only after the check) finds no notification dialog."""
        self.wait_for(self.notify_requests, "the notification request")
        self.driver.text(main, ids.IDC_LOGIN_HEADER)
        self.assertEqual(self.windows_titled(NOTIFY_TITLE), [])

    def exit_program(self, main):
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

    def hide(self, dialog):
        """Ticks "Hide This Message" and answers the notice that follows."""
        self.driver.click(dialog, ids.IDC_NOTIFY_HIDE)
        box = self.driver.message_box(15000)
        self.assertEqual((box["title"], box["text"]), ("Notifications", HIDE_NOTICE))
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.driver.press(box["hwnd"], IDOK)
        self.driver.wait_gone(box["hwnd"], 10000)
        self.assertEqual(self.driver.checked(dialog, ids.IDC_NOTIFY_HIDE), 1)

    def test_notification_appears_over_the_painted_main_window(self):
        main, dialog = self.start_to_notification()
        d = self.driver
        self.assertEqual(d.title(dialog), NOTIFY_TITLE)
        # Every line break of the store's text (CR LF and the bare LF) is a line break.
        self.assertEqual(d.text(dialog, ids.IDC_NOTIFY_TEXT), crlf(SEED_TEXT))
        self.assertEqual(d.checked(dialog, ids.IDC_NOTIFY_HIDE), 0)
        self.assertEqual(d.text(dialog, ids.IDC_NOTIFY_CONTINUE), "Continue...")
        # Modal over the main window, which was shown first.
        [shown] = [w for w in d.windows() if w["hwnd"] == main]
        self.assertTrue(shown["visible"])
        self.assertFalse(shown["enabled"])

        [request] = self.notify_requests()
        self.assertEqual((request["listener"], request["method"], request["body"]), ("plain", "GET", NOTIFY_BODY))
        # Asked for at the program's start, beside the logo, before the store start-up's replies.
        plain = [r["path"] for r in self.store.requests(listener="plain")]
        self.assertEqual(sorted(plain[:2]), ["/orvanepurchase1.asp", "/vendors/tolstd/logo_s.png"])

        screen = self.screenshot("screen")
        self.screenshot(hwnd=dialog)
        left, top, right, bottom = d.rect(dialog, ids.IDC_NOTIFY_TEXT)
        self.assertEqual(pixel(screen, left + 4, bottom - 6), (255, 255, 255), "the text lies on white")
        # The dialog is centred over the main window.
        ml, mt, mr, mb = d.rect(main)
        dl, dt, dr, db = d.rect(dialog)
        self.assertLessEqual(abs((ml + mr) - (dl + dr)), 2)
        self.assertLessEqual(abs((mt + mb) - (dt + db)), 2)

        d.click(dialog, ids.IDC_NOTIFY_CONTINUE)
        d.wait_gone(dialog, 10000)
        self.assertTrue(d.enabled(main, ids.IDC_EXIT))
        self.assertIsNone(d.reg_get(REMEMBERED), "nothing is remembered unless hidden")

    def test_hidden_with_continue_the_next_start_shows_nothing_a_newer_one_shows(self):
        main, dialog = self.start_to_notification()
        self.hide(dialog)
        self.driver.click(dialog, ids.IDC_NOTIFY_CONTINUE)
        self.driver.wait_gone(dialog, 10000)
        self.assertEqual(self.driver.reg_get(REMEMBERED)["data"], "42")
        # Hiding takes effect from the next start: this run does not look again.
        self.exit_program(main)

        self.store.control("/__demo/reset-log", data=b"")
        self.start_program()
        main = self.wait_main_window()
        self.assert_no_notification(main)
        self.exit_program(main)

        self.store.control("/__demo/notify?id=43&text=Version%202.2%0Ais%20out")
        main, dialog = self.start_to_notification(settings={})
        self.assertEqual(self.driver.text(dialog, ids.IDC_NOTIFY_TEXT), "Version 2.2\r\nis out")
        self.screenshot(hwnd=dialog)

    def test_close_box_unticked_keeps_nothing_esc_ticked_remembers(self):
        main, dialog = self.start_to_notification()
        self.driver.close_window(dialog)
        self.driver.wait_gone(dialog, 10000)
        self.assertIsNone(self.driver.reg_get(REMEMBERED))
        self.exit_program(main)

        main, dialog = self.start_to_notification(settings={})
        self.hide(dialog)
        self.driver.key(dialog, ids.IDC_NOTIFY_HIDE, VK_ESCAPE)
        self.driver.wait_gone(dialog, 10000)
        self.assertEqual(self.driver.reg_get(REMEMBERED)["data"], "42")

    def test_first_start_without_the_settings_key_shows_the_notification(self):
        self.assertIsNone(self.driver.reg_values())
        self.start_program()
        login = self.driver.wait_window(LOGIN_TITLE, 30000)
        self.driver.click(login, ids.IDC_LOGIN_CANCEL)
        self.driver.wait_gone(login, 10000)
        # The store start-up explains that nobody is logged in; the notification comes after.
        box = self.driver.message_box(15000)
        self.driver.press(box["hwnd"], box["buttons"][0]["id"])
        dialog = self.driver.wait_window(NOTIFY_TITLE, 30000)
        self.assertEqual(self.driver.text(dialog, ids.IDC_NOTIFY_TEXT), crlf(SEED_TEXT))
        self.driver.click(dialog, ids.IDC_NOTIFY_CONTINUE)
        self.driver.wait_gone(dialog, 10000)
        self.assertIsNone(self.driver.reg_get(REMEMBERED))

    def test_replies_that_are_no_notification_show_nothing(self):
        for mode in ("empty", "ten", "errorpage"):
            with self.subTest(mode):
                self.store.control(f"/__demo/notify?mode={mode}")
                self.store.control("/__demo/reset-log", data=b"")
                self.start_program(settings=DEMO_LOGIN)
                main = self.wait_main_window()
                self.assert_no_notification(main)
                self.exit_program(main)

    def test_a_slow_store_finds_the_window_painted(self):
        self.store.control("/__demo/stall?listener=plain&what=path&path=/orvanepurchase1.asp")
        self.start_program(settings=DEMO_LOGIN)
        self.wait_for(self.notify_requests, "the notification request", timeout=30)
        # The request goes out with the program's start and is held; the window never waits for
        # it: it comes up filled, painted and answering.
        main = self.wait_main_window()
        self.wait_for(lambda: self.driver.list_rows(main, ids.IDC_PRODUCT_LIST)["count"] > 0, "the product list")
        time.sleep(1)
        screen = self.screenshot("waiting")
        product_list = self.driver.rect(main, ids.IDC_PRODUCT_LIST)
        self.assertGreater(colours(screen, product_list), 2, "the product list is painted")
        self.assertEqual(pixel(screen, product_list[2] - 8, product_list[3] - 8), (255, 255, 255))
        self.assertFalse(self.driver.call("hung", main))
        self.assertLess(float(self.driver.call("ping", main)), 1000)
        # Whatever the held request ends with now (no answer, or an empty reply), nothing shows.
        self.store.control("/__demo/notify?mode=empty")
        self.store.control("/__demo/stall?listener=plain&what=off")
        self.assert_no_notification(main)
        self.assertEqual(self.driver.title(main), MAIN_TITLE)
