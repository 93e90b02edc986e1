"""Throwaway certificate authority and `localhost` server certificate for the HTTPS listener.

Made once with the `openssl` command line and kept in the state folder; later starts reuse
them. `ca.der` is the same authority in DER form, for the small Win32 helper that adds it to
a Wine prefix's Root store. Nothing here touches the host's trust store.

Three more server certificates stand in for a misconfigured or hostile server, for the
certificate switch of the HTTPS listener: one for another host name and one that has expired
(both signed by the demo authority), and one for `localhost` from a second authority that
nobody trusts.
"""

import secrets
import shutil
import subprocess
import tempfile
from pathlib import Path

CA_SUBJECT = "/O=Orvane Demo Store/CN=Orvane Demo Store Test CA"
SERVER_SUBJECT = "/O=Orvane Demo Store/CN=localhost"
OTHER_CA_SUBJECT = "/O=Nobody Trusts Me/CN=Untrusted Test CA"
WRONG_HOST = "wronghost.orvane.test"
EXPIRED_DATES = ("20200101000000Z", "20210101000000Z")

# Certificate switch modes and the files they serve (certificate, key).
CERT_MODES = {
    "ok": ("server.pem", "server.key"),
    "wronghost": ("wronghost.pem", "wronghost.key"),
    "expired": ("expired.pem", "expired.key"),
    "untrusted": ("untrusted.pem", "untrusted.key"),
}

_SERVER_EXTENSIONS = """\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:{host}
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
"""

# Minimal configuration for "openssl ca", the one command that signs with chosen dates.
_CA_CONFIG = """\
[ca]
default_ca = demo
[demo]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
organizationName = optional
commonName = supplied
"""


def _openssl(*args, cwd):
    result = subprocess.run(["openssl", *args], cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.strip()))


def _new_authority(state, key, cert, subject):
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
             "-keyout", key, "-out", cert, "-days", "3650", "-subj", subject,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             cwd=state)


def _server_certificate(state, name, host, ca="ca", dates=None):
    """NAME.pem and NAME.key for `host`, signed by CA.pem; `dates` (start, end) in the
    ASN.1 form YYYYMMDDHHMMSSZ gives a certificate valid only then."""
    work = Path(tempfile.mkdtemp(prefix="certs-", dir=state))
    try:
        (work / "server.ext").write_text(_SERVER_EXTENSIONS.format(host=host))
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout", "server.key",
                 "-out", "server.csr", "-subj", "/O=Orvane Demo Store/CN=" + host, cwd=work)
        ca_files = ("-cert" if dates else "-CA", str(Path(state, ca + ".pem").resolve()),
                    "-keyfile" if dates else "-CAkey", str(Path(state, ca + ".key").resolve()))
        if dates:
            (work / "ca.cnf").write_text(_CA_CONFIG)
            (work / "index.txt").write_text("")
            (work / "serial").write_text("%016X\n" % secrets.randbits(63))
            _openssl("ca", "-batch", "-notext", "-config", "ca.cnf", *ca_files,
                     "-in", "server.csr", "-startdate", dates[0], "-enddate", dates[1],
                     "-extfile", "server.ext", "-out", "server.pem", cwd=work)
        else:
            _openssl("x509", "-req", "-in", "server.csr", *ca_files,
                     "-set_serial", str(secrets.randbits(63)), "-days", "825", "-sha256",
                     "-extfile", "server.ext", "-out", "server.pem", cwd=work)
        shutil.move(str(work / "server.key"), str(Path(state, name + ".key")))
        shutil.move(str(work / "server.pem"), str(Path(state, name + ".pem")))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def ensure_certificates(state_dir) -> dict:
    """Return the paths of ca.pem, ca.der, server.pem and server.key, making what is missing,
    and under "modes" the (certificate, key) paths of each certificate switch mode."""
    state = Path(state_dir)
    state.mkdir(parents=True, exist_ok=True)
    paths = {
        "ca": state / "ca.pem",
        "ca_key": state / "ca.key",
        "ca_der": state / "ca.der",
        "cert": state / "server.pem",
        "key": state / "server.key",
    }
    new_ca = not paths["ca"].exists() or not paths["ca_key"].exists()
    if new_ca:
        _new_authority(state, "ca.key", "ca.pem", CA_SUBJECT)
    if new_ca or not paths["ca_der"].exists():
        _openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der", cwd=state)

    def missing(name):
        return not (state / (name + ".pem")).exists() or not (state / (name + ".key")).exists()

    if new_ca or missing("server"):
        _server_certificate(state, "server", "localhost")
    if new_ca or missing("wronghost"):
        _server_certificate(state, "wronghost", WRONG_HOST)
    if new_ca or missing("expired"):
        _server_certificate(state, "expired", "localhost", dates=EXPIRED_DATES)
    new_other = missing("other-ca")
    if new_other:
        _new_authority(state, "other-ca.key", "other-ca.pem", OTHER_CA_SUBJECT)
    if new_other or missing("untrusted"):
        _server_certificate(state, "untrusted", "localhost", ca="other-ca")
    out = {name: str(path) for name, path in paths.items()}
    out["modes"] = {mode: (str(state / cert), str(state / key))
                    for mode, (cert, key) in CERT_MODES.items()}
    return out
