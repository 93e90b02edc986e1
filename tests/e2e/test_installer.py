"""The installer as a customer's PC meets it: a silent install into a fresh prefix, the installed
program started against the demo store, and an uninstall that removes exactly what was installed
and keeps the customer's settings and downloads."""

import re
import subprocess
import unittest
from pathlib import Path

import ids
from harness import DEMO_LOGIN, MAIN_TITLE, DriverError, WineTestCase, build_dir
from signatures import UNINSTALLER_DESCRIPTION, assert_signed_as_built

PRODUCT = "Orvane Tamo-Agent"
PUBLISHER = "Tollan Studios"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneTamoAgent"
UNINSTALL_TITLE = f"{PRODUCT} Uninstall"
# DLLs that come with every Windows (and Wine): the program and its installer bring none of their own.
WINDOWS_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll", "gdiplus.dll",
                "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
                "user32.dll", "uxtheme.dll", "version.dll", "wininet.dll"}


def project_version(build):
    """The version the build was configured with (the one place that holds it)."""
    text = (Path(build) / "CMakeCache.txt").read_text(errors="replace")
    return re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", text, re.M).group(1).strip()


class InstallerTest(WineTestCase):
    def setUp(self):
        super().setUp()
        self.version = project_version(self.session.build)
        self.setup_exe = self.session.tool(f"OrvanePurchase-Setup-{self.version}.exe")
        [self.user] = [p for p in (self.prefix.path / "drive_c/users").iterdir()
                       if p.name not in ("Public", "public") and not p.is_symlink()]

    def reg_query(self, hive, key):
        """The values of a key as `reg query` lists them ({name: text}), or None when it is missing."""
        result = self.prefix.wine("reg", "query", f"{hive}\\{key}", check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode(errors="replace").splitlines():
            m = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
            if m:
                values[m.group(1)] = m.group(3).strip()
        return values

    def run_windows_program(self, *command, timeout=180):
        """Runs a program in the prefix until it ends; its output goes to the test's log. (Output
        pipes would be held open by the Wine processes that an installer leaves running.)"""
        with open(self.artifacts / f"{self.name}.programs.log", "ab") as log:
            result = subprocess.run(["wine", *map(str, command)], env=self.prefix.env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, timeout=timeout)
        self.assertEqual(result.returncode, 0, f"{command} (see {log.name})")

    def install(self, *args):
        self.run_windows_program(self.setup_exe, "/S", *args)

    def check_installed(self, hive, folder, shortcut):
        program = folder / "OrvanePurchase.exe"
        self.assertTrue(program.exists(), f"{program} after the install")
        self.assertEqual(program.read_bytes(), self.session.program.read_bytes())
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["OrvanePurchase.exe", "Uninstall.exe"])
        self.assertTrue(shortcut.exists(), f"the Start-menu shortcut {shortcut}")
        self.assertIn("OrvanePurchase.exe".encode("utf-16-le"), shortcut.read_bytes())

        entry = self.reg_query(hive, UNINSTALL_KEY)
        self.assertIsNotNone(entry, f"no uninstall entry under {hive}")
        windows_folder = "C:\\" + str(folder.relative_to(self.prefix.path / "drive_c")).replace("/", "\\")
        self.assertEqual(entry["DisplayName"], PRODUCT)
        self.assertEqual(entry["DisplayVersion"], self.version)
        self.assertEqual(entry["Publisher"], PUBLISHER)
        self.assertEqual(entry["InstallLocation"], windows_folder)
        self.assertEqual(entry["DisplayIcon"], f'"{windows_folder}\\OrvanePurchase.exe",0')
        size_kb = int(entry["EstimatedSize"], 16)
        self.assertGreaterEqual(size_kb, program.stat().st_size // 1024)
        self.assertLess(size_kb, 2 * program.stat().st_size // 1024 + 1024)
        return entry

    def run_installed_program(self, folder):
        """Starts the installed copy with the demo login remembered, to its main window; ends it."""
        for name, value in DEMO_LOGIN.items():
            self.driver.reg_set(name, value)
        self.program_pid = self.driver.call("launch", f'"{windows_path_in_prefix(folder)}\\OrvanePurchase.exe"')
        main = self.wait_main_window()
        self.assertEqual(self.driver.title(main), MAIN_TITLE)
        self.wait_for(lambda: self.driver.text(main, ids.IDC_LOGIN_HEADER) == "Welcome Dana Morgan",
                      "the welcome header")
        self.screenshot("installed", hwnd=main)
        self.driver.click(main, ids.IDC_EXIT)
        self.assertEqual(self.driver.wait_exit(15000), 0)

    def downloaded_file(self):
        """A product file where the program keeps downloads by default (%APPDATA%\\OrvanePurchase)."""
        path = self.user / "AppData/Roaming/OrvanePurchase/tolstd/SkyfallSetup.exe"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"a downloaded product")
        return path

    def check_removed(self, hive, folder, shortcut, download):
        # The uninstaller removes the folder, then the shortcut, then its entry: wait for the last.
        self.wait_for(lambda: not folder.exists() and not shortcut.exists()
                      and self.reg_query(hive, UNINSTALL_KEY) is None, "the uninstaller to finish", timeout=60)
        self.assertFalse(folder.exists(), "the program folder is removed")
        self.assertFalse(shortcut.exists(), "the Start-menu shortcut is removed")
        self.assertIsNone(self.reg_query(hive, UNINSTALL_KEY), "the uninstall entry is removed")
        # The customer's own things stay.
        self.assertEqual(self.driver.reg_get("email")["data"], DEMO_LOGIN["email"])
        self.assertEqual(self.driver.reg_get("protectedpassword")["type"], "REG_BINARY")
        self.assertEqual(download.read_bytes(), b"a downloaded product")

    def closing_message(self):
        """The uninstaller's last message box (the system's: its text is static 0xFFFF)."""
        for w in self.driver.windows():
            if w["title"] == UNINSTALL_TITLE and w["class"] == "#32770":
                try:
                    if "kept" in self.driver.text(w["hwnd"], 0xFFFF):
                        return w
                except DriverError:  # the uninstaller's own window has no such control
                    pass
        return None

    def test_silent_install_for_all_users_runs_and_uninstalls_silently(self):
        self.install()
        folder = self.prefix.path / "drive_c/Program Files" / PRODUCT
        shortcut = self.prefix.path / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" / f"{PRODUCT}.lnk"
        entry = self.check_installed("HKLM", folder, shortcut)
        # The uninstaller on disk is signed like the installer that wrote it (the program is the build's own).
        assert_signed_as_built(self, folder / "Uninstall.exe", self.session.build, UNINSTALLER_DESCRIPTION)
        self.assertEqual(entry["QuietUninstallString"],
                         f'"C:\\Program Files\\{PRODUCT}\\Uninstall.exe" /AllUsers /S')
        self.assertIsNone(self.reg_query("HKCU", UNINSTALL_KEY))
        self.run_installed_program(folder)
        download = self.downloaded_file()

        # The quiet uninstall command as Add/Remove Programs runs it.
        uninstaller, args = re.match(r'^"([^"]+)"\s*(.*)$', entry["QuietUninstallString"]).groups()
        self.run_windows_program(uninstaller, *args.split())
        self.check_removed("HKLM", folder, shortcut, download)

    def test_install_for_the_current_user_and_an_uninstall_that_says_what_it_kept(self):
        self.install("/CurrentUser")
        folder = self.user / "AppData/Local/Programs" / PRODUCT
        shortcut = self.user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" / f"{PRODUCT}.lnk"
        entry = self.check_installed("HKCU", folder, shortcut)
        self.assertIsNone(self.reg_query("HKLM", UNINSTALL_KEY), "nothing of a per-user install is per machine")
        self.run_installed_program(folder)
        download = self.downloaded_file()

        # The uninstaller with its windows, as a customer starts it from Add/Remove Programs.
        self.driver.call("launch", entry["UninstallString"])
        confirm = self.driver.wait_window(UNINSTALL_TITLE, 30000)
        # The confirmation page says up front what stays (its top text, control 1006).
        self.wait_for(lambda: "settings and the product files you downloaded are kept"
                      in self.driver.text(confirm, 1006), "the confirmation page")
        self.screenshot("confirm", hwnd=confirm)
        self.driver.click(confirm, 1)  # "Uninstall"
        box = self.wait_for(self.closing_message, "the closing message")
        text = self.driver.text(box["hwnd"], 0xFFFF)
        self.assertIn("Your settings and the product files you downloaded were kept", text)
        self.assertIn("\\AppData\\Roaming\\OrvanePurchase", text)
        self.screenshot("kept", hwnd=box["hwnd"])
        self.driver.press(box["hwnd"], 1)
        self.check_removed("HKCU", folder, shortcut, download)


def windows_path_in_prefix(path):
    """C:\\... for a file of a prefix's drive_c."""
    parts = Path(path).parts
    return "C:\\" + "\\".join(parts[parts.index("drive_c") + 1:])


class WindowsDllsTest(unittest.TestCase):
    """Needs no Wine: what the program and the installer import, as objdump reads it."""

    def test_program_and_installer_import_only_windows_own_dlls(self):
        build = build_dir()
        setup = build / f"OrvanePurchase-Setup-{project_version(build)}.exe"
        for exe in (build / "OrvanePurchase.exe", setup):
            out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(exe)], check=True, capture_output=True,
                                 text=True, timeout=60).stdout
            dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", out)}
            self.assertTrue(dlls, exe)
            self.assertLessEqual(dlls, WINDOWS_DLLS, exe.name)
