"""Authenticode signatures of a build's files, as osslsigncode verifies them.

A build signs when its cache names ORVANE_SIGN_CERT and ORVANE_SIGN_KEY (cmake/signing.cmake). Its
files must then verify against the authority in ORVANE_SIGNING_CA (scripts/test.sh sets it to the
authority of its throw-away certificate), or against the system's authorities when that is not set,
and carry a signature by exactly the configured certificate. A build that signs nothing leaves every
file without a signature."""

import os
import re
import subprocess
from pathlib import Path

PRODUCT = "Orvane Tamo-Agent"
# Each signed file's description, the program name Windows shows with its signature.
PROGRAM_DESCRIPTION = PRODUCT
SETUP_DESCRIPTION = f"{PRODUCT} Setup"
UNINSTALLER_DESCRIPTION = f"{PRODUCT} Uninstall"

SIGNER = re.compile(r"Signer's certificate:\s*(?:-+\s*)?Signer #0:\s*Subject: (?P<subject>.*?)\s*\n"
                    r"\s*Issuer : .*\n\s*Serial : (?P<serial>[0-9A-Fa-f]+)")


def build_signing(build):
    """(certificate, key) the build signs with, or None when it signs nothing."""
    cache = (Path(build) / "CMakeCache.txt").read_text(errors="replace")
    values = []
    for name in ("ORVANE_SIGN_CERT", "ORVANE_SIGN_KEY"):
        m = re.search(rf"^{name}:\w+=(.*)$", cache, re.M)
        values.append(m.group(1).strip() if m else "")
    return tuple(values) if all(values) else None


def certificate(cert, key):
    """(serial, subject) of the signing certificate in a PKCS#12 file (key: its password file) or
    in a certificate file, as OpenSSL reads it."""
    if cert.lower().endswith((".p12", ".pfx")):
        pem = subprocess.run(["openssl", "pkcs12", "-in", cert, "-passin", f"file:{key}", "-nokeys", "-clcerts"],
                             check=True, capture_output=True, timeout=60).stdout
    else:
        pem = Path(cert).read_bytes()
    out = subprocess.run(["openssl", "x509", "-noout", "-serial", "-subject", "-nameopt", "compat"], input=pem,
                         check=True, capture_output=True, timeout=60).stdout.decode()
    fields = dict(line.split("=", 1) for line in out.splitlines())
    return fields["serial"].upper(), fields["subject"]


def verify(path, ca=None):
    """(verified, osslsigncode's output) of `osslsigncode verify` of a file, against the authority
    file given (else the system's)."""
    command = ["osslsigncode", "verify"] + (["-CAfile", str(ca)] if ca else []) + ["-in", str(path)]
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode == 0, (done.stdout + done.stderr).decode(errors="replace")


def signer(output):
    """(serial, subject) of the certificate that made the signature, from verify's output."""
    m = SIGNER.search(output)
    return (m["serial"].upper(), m["subject"]) if m else None


def assert_signed_by(case, path, cert, key, ca, description):
    """The file carries a valid SHA-256 signature by the certificate, chained to the authority."""
    verified, output = verify(path, ca)
    case.assertTrue(verified, f"{path} does not verify:\n{output}")
    case.assertRegex(output, r"Message digest algorithm\s*: SHA256", path)
    case.assertEqual(signer(output), certificate(cert, key), f"{path} is signed by another certificate")
    case.assertIn(f"Text description: {description}\n", output, path)


def assert_signed_as_built(case, path, build, description):
    """The file is signed as the build is configured: by its certificate, or not at all."""
    signing = build_signing(build)
    if signing is None:
        verified, output = verify(path)
        case.assertFalse(verified, f"{path} of a build that signs nothing")
        case.assertIn("No signature found", output, path)
    else:
        assert_signed_by(case, path, *signing, os.environ.get("ORVANE_SIGNING_CA"), description)
