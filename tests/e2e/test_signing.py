"""Authenticode signing, without Wine: the script that signs one file (cmake/sign_file.cmake) with a
throw-away certificate of its own, and the program and installer of the build under test, signed as
the build is configured. (The uninstaller that a silent install writes is checked in
test_installer.py.)"""

import os
import shutil
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import build_dir
from signatures import (PROGRAM_DESCRIPTION, SETUP_DESCRIPTION, assert_signed_as_built, assert_signed_by,
                        build_signing, verify)
from test_installer import project_version

HERE = Path(__file__).resolve().parent
SIGN_FILE = HERE.parents[1] / "cmake" / "sign_file.cmake"


def make_test_certificate(folder):
    subprocess.run([str(HERE / "make_test_certificate.sh"), str(folder)], check=True, timeout=120)


def flip_middle_byte(path):
    """Changes one byte in the middle of the file: code or data of the program, the packed files
    appended to the installer; either lies under the signature."""
    data = bytearray(path.read_bytes())
    data[len(data) // 2] ^= 0xFF
    path.write_bytes(bytes(data))


class SignFileTest(unittest.TestCase):
    """cmake/sign_file.cmake signs a copy of an unsigned program of the build (floor_dialog.exe)."""

    @classmethod
    def setUpClass(cls):
        cls.temp = Path(tempfile.mkdtemp(prefix="orvane-signing-"))
        cls.keys = cls.temp / "keys"
        make_test_certificate(cls.keys)
        (cls.keys / "wrong.pass").write_text("not the password\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def sign(self, exe, cert, key, timestamp_url=""):
        command = ["cmake", f"-DOSSLSIGNCODE={shutil.which('osslsigncode')}", f"-DORVANE_SIGN_CERT={cert}",
                   f"-DORVANE_SIGN_KEY={key}", f"-DORVANE_SIGN_TIMESTAMP_URL={timestamp_url}",
                   "-P", str(SIGN_FILE), str(exe), "Floor Dialog"]
        return subprocess.run(command, capture_output=True, text=True, timeout=120)

    def test_signs_with_either_form_of_the_certificate_and_fails_without_leaving_the_file(self):
        # A time-stamp server that refuses: a bound port that does not listen.
        refusing = socket.socket()
        refusing.bind(("127.0.0.1", 0))
        self.addCleanup(refusing.close)
        refusing_url = f"http://127.0.0.1:{refusing.getsockname()[1]}/"
        k = self.keys
        cases = [
            # name, certificate, key, time-stamp server, failure expected in the output (None: signs)
            ("PKCS#12 file and its password file", k / "signer.p12", k / "signer.pass", "", None),
            ("certificate and private key", k / "signer.pem", k / "signer.key", "", None),
            ("a wrong password", k / "signer.p12", k / "wrong.pass", "", "Wrong password"),
            ("a time-stamp server that refuses", k / "signer.p12", k / "signer.pass", refusing_url, refusing_url),
        ]
        for name, cert, key, timestamp_url, failure in cases:
            with self.subTest(name):
                exe = self.temp / "floor_dialog.exe"
                shutil.copyfile(build_dir() / "floor_dialog.exe", exe)
                self.assertFalse(verify(exe)[0])
                done = self.sign(exe, cert, key, timestamp_url)
                if failure is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    assert_signed_by(self, exe, str(cert), str(key), self.keys / "ca.pem", "Floor Dialog")
                    self.assertIn("Timestamp is not available", verify(exe, self.keys / "ca.pem")[1])
                    # The signature is valid only for whoever trusts the throw-away authority.
                    self.assertFalse(verify(exe)[0], "verified against the system's authorities")
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(failure, done.stderr)
                    # No unsigned program stays behind for a build to take as finished.
                    self.assertEqual(list(self.temp.glob("floor_dialog.exe*")), [])


class SignedBuildTest(unittest.TestCase):
    """The build's OrvanePurchase.exe and installer."""

    def setUp(self):
        self.build = build_dir()
        self.files = [(self.build / "OrvanePurchase.exe", PROGRAM_DESCRIPTION),
                      (self.build / f"OrvanePurchase-Setup-{project_version(self.build)}.exe", SETUP_DESCRIPTION)]

    def test_program_and_installer_are_signed_as_the_build_is_configured(self):
        for path, description in self.files:
            with self.subTest(path.name):
                assert_signed_as_built(self, path, self.build, description)

    def test_a_file_changed_after_signing_no_longer_verifies(self):
        if build_signing(self.build) is None:
            self.skipTest("the build signs nothing")
        with tempfile.TemporaryDirectory(prefix="orvane-signing-") as temp:
            for path, _ in self.files:
                with self.subTest(path.name):
                    changed = Path(temp) / path.name
                    shutil.copyfile(path, changed)
                    flip_middle_byte(changed)
                    verified, output = verify(changed, os.environ.get("ORVANE_SIGNING_CA"))
                    self.assertFalse(verified, output)
                    self.assertRegex(output, r"Calculated message digest\s*:\s*\w+\s+MISMATCH")
