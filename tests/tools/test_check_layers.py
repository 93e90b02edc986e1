"""scripts/check_layers.py on small trees made for each case: a clean tree passes, and each rule,
broken once, fails with the file and line named."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

# A tree that keeps every rule: each folder includes its own and lower ranks, only src/app names
# the main window's controls, and the rest use ids that are not the main window's.
CLEAN = {
    "res/main_window_ids.h": "#pragma once\n#define IDD_MAIN 1114\n#define IDC_DOWNLOAD 1125\n"
                             "#define IDC_LOGIN 1115\n#define IDT_DOWNLOAD_POLL 1143\n",
    "res/login_dialog_ids.h": "#pragma once\n#define IDC_LOGIN_EMAIL 1003\n",
    "src/base/text.h": "#pragma once\n#include <string>\n",
    "src/platform/ports.h": '#pragma once\n#include "base/text.h"\n',
    "src/net/request.cpp": '#include "net/request.h"\n#include "platform/ports.h"\n#include "base/text.h"\n',
    "src/net/request.h": '#pragma once\n#include "orvane_config.h"\n',
    "src/msgbox/layout.h": '#pragma once\n#include "base/text.h"\n',
    "src/account/login.cpp": '#include "net/request.h"\n#include "msgbox/layout.h"\n#include "login_dialog_ids.h"\n'
                             "int email = IDC_LOGIN_EMAIL;  // not IDC_LOGIN of the main window\n",
    "src/catalog/list.cpp": '#include "account/login.h"\n',
    "src/download/flow.cpp": '#include "catalog/list.h"\n#include "download/engine.h"\n'
                             "// The main window's IDC_DOWNLOAD starts this flow.\n"
                             'const char* text = "Download";\n',
    "src/commerce/cart.cpp": '#include "catalog/list.h"\n',
    "src/notify/notify.cpp": '#include "net/request.h"\n',
    "src/app/main_window.cpp": '#include "download/flow.h"\n#include "commerce/cart.h"\n#include "main_window_ids.h"\n'
                               "int id = IDC_DOWNLOAD;\n",
    "src/win32/main_window_win32.cpp": '#include <windows.h>\n#include "app/main_window.h"\n#include "resource.h"\n'
                                       "int id = IDC_LOGIN;\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECKER), "--root", str(root)],
                              capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, lines = run(CLEAN)
        sources = sum(1 for name in CLEAN if name.startswith("src/"))
        self.assertEqual(lines, [f"layering: {sources} files checked, 0 violations"])
        self.assertEqual(code, 0)

    def test_each_broken_rule_is_reported_at_its_line(self):
        cases = [
            # (what, file added or replaced, its text, the expected violation line's start and a word in it)
            ("catalog includes app", "src/catalog/list.cpp", '#include "account/login.h"\n#include "app/main_window.h"\n',
             "src/catalog/list.cpp:2:", "only lower ranks"),
            ("net includes account", "src/net/request.cpp", '#include "account/login.h"\n',
             "src/net/request.cpp:1:", "only lower ranks"),
            ("same rank: commerce includes download", "src/commerce/cart.cpp", '#include "download/flow.h"\n',
             "src/commerce/cart.cpp:1:", "share rank 5"),
            ("a main window id in download", "src/download/flow.cpp",
             '#include "catalog/list.h"\n\nvoid f() { ui.enable(IDC_DOWNLOAD); }\n',
             "src/download/flow.cpp:3:", "IDC_DOWNLOAD"),
            ("the main window's ids header in notify", "src/notify/notify.cpp", '#include "main_window_ids.h"\n',
             "src/notify/notify.cpp:1:", "main_window_ids.h"),
            ("the umbrella header in account", "src/account/login.cpp", '#include "resource.h"\n',
             "src/account/login.cpp:1:", "resource.h"),
            ("an unknown folder", "src/telemetry/send.cpp", '#include "base/text.h"\n',
             "src/telemetry/send.cpp:1:", "no rank"),
        ]
        for what, name, text, where, word in cases:
            with self.subTest(what):
                code, lines = run({**CLEAN, name: text})
                self.assertEqual(code, 1, lines)
                bad = [line for line in lines if line.startswith(where)]
                self.assertEqual(len(bad), 1, lines)
                self.assertIn(word, bad[0])
                self.assertRegex(lines[-1], r"^layering: \d+ files checked, [1-9]\d* violations$")


if __name__ == "__main__":
    unittest.main()
