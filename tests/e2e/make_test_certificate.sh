#!/usr/bin/env bash
# Makes a throw-away code-signing certificate for the tests of signed builds (OpenSSL), in DIR:
#   ca.pem                  the authority that issued it (its key is not kept)
#   signer.p12, signer.pass the certificate with its key and chain as PKCS#12, and its password
#   signer.pem, signer.key  the same certificate (chain after it) and its private key as PEM
# It is valid for 30 days; an existing set is kept while it is valid for at least one more day.
# Never commit it, never use it for anything but tests: DIR belongs in the build folder.
#   tests/e2e/make_test_certificate.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)

if [ -s "$dir/signer.p12" ] && [ -s "$dir/signer.pass" ] && [ -s "$dir/signer.key" ] && [ -s "$dir/ca.pem" ] &&
   openssl x509 -in "$dir/signer.pem" -noout -checkend 86400 >/dev/null 2>&1; then
    exit 0
fi

work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 31 \
    -subj "/O=Orvane tests/CN=Orvane throw-away code-signing CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/O=Tollan Studios/CN=Tollan Studios (throw-away test certificate)" 2>/dev/null
printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile signer.ext \
    -out signer.crt 2>/dev/null
cat signer.crt ca.pem > signer.pem
openssl rand -hex 16 > signer.pass
openssl pkcs12 -export -in signer.crt -inkey signer.key -certfile ca.pem -passout file:signer.pass -out signer.p12
chmod 600 signer.key signer.pass signer.p12
mv ca.pem signer.pem signer.key signer.p12 signer.pass "$dir"
