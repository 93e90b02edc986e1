"""The program at 96, 144 and 192 pixels per inch (Wine's LogPixels): the login dialog, the main
window and a message box, each saved as a screenshot. The sizes the program sets itself follow the
resolution: the list's columns, and the message box's margins; every control lies inside its
window."""

import ids
from harness import LOGIN_TITLE, WineTestCase
from winconst import IDNO, IDYES

LOGOUT_QUESTION = "Logout Confirmation"


def at(pixels, dpi):
    """A size of pixels at 96 per inch, at dpi (rounded as the program rounds: halves up)."""
    return (pixels * dpi + 48) // 96


class ScreenResolution:
    """Mixed into one test class per resolution below."""

    screen = "2560x1440x24"  # the main window is about 2400 pixels wide at 192 per inch

    def rects(self, hwnd):
        """The window's rectangle and its visible controls' ({id: rect}), in screen pixels."""
        controls = {c["id"]: self.driver.rect(c["hwnd"]) for c in self.driver.controls(hwnd) if c["visible"]}
        return self.driver.rect(hwnd), controls

    def assert_inside(self, hwnd, what):
        (left, top, right, bottom), controls = self.rects(hwnd)
        for control_id, (l, t, r, b) in controls.items():
            self.assertTrue(left <= l < r <= right and top <= t < b <= bottom,
                            f"{what}: control {control_id} {[l, t, r, b]} leaves the window {[left, top, right, bottom]}")

    def test_login_dialog_main_window_and_message_box(self):
        dpi = self.log_pixels
        d = self.driver
        self.start_program()
        login = d.wait_window(LOGIN_TITLE, 30000)
        self.assert_inside(login, "login dialog")
        self.screenshot("login", hwnd=login)
        d.set_text(login, ids.IDC_LOGIN_EMAIL, "demo@orvane.test")
        d.set_text(login, ids.IDC_LOGIN_PASSWORD, "demopass1")
        d.click(login, ids.IDC_LOGIN_OK)
        d.wait_gone(login, 15000)

        main = self.wait_main_window()
        self.wait_for(lambda: d.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan", "the welcome header")
        self.wait_for(lambda: d.list_rows(main, ids.IDC_PRODUCT_LIST, 1)["count"], "the product list")
        columns = d.list_columns(main, ids.IDC_PRODUCT_LIST)
        self.assertEqual(columns, [at(380, dpi), at(98, dpi), at(62, dpi)])
        list_left, _, list_right, _ = d.rect(main, ids.IDC_PRODUCT_LIST)
        self.assertLess(sum(columns), list_right - list_left, "the columns fit in the list")
        self.assert_inside(main, "main window")
        self.screenshot("main", hwnd=main)

        d.click(main, ids.IDC_LOGOUT)
        box = d.message_box(15000)
        self.assertEqual(box["title"], LOGOUT_QUESTION)
        (left, top, right, bottom), controls = self.rects(box["hwnd"])
        self.assert_inside(box["hwnd"], "message box")
        yes, no, message = controls[IDYES], controls[IDNO], controls[1001]
        # The newer look: buttons at the right, 16 (at 96) from the edges, 6 apart, 14 below the
        # text. The box's template is in dialog units, so each gap may come out one unit (two
        # pixels at 96) smaller; at 96 pixels per inch alone they would lack a third or a half.
        unit = at(2, dpi)
        self.assertGreaterEqual(right - no[2], at(16, dpi))
        self.assertGreaterEqual(bottom - no[3], at(16, dpi))
        self.assertGreaterEqual(no[0] - yes[2], at(6, dpi) - unit)
        self.assertGreaterEqual(yes[1] - message[3], at(14, dpi) - unit)
        self.assertGreaterEqual(message[0] - left, at(16, dpi))
        self.screenshot("message-box", hwnd=box["hwnd"])
        d.press(box["hwnd"], IDNO)
        d.wait_gone(box["hwnd"], 10000)


class Dpi96Test(ScreenResolution, WineTestCase):
    log_pixels = 96


class Dpi144Test(ScreenResolution, WineTestCase):
    log_pixels = 144


class Dpi192Test(ScreenResolution, WineTestCase):
    log_pixels = 192
