#!/usr/bin/env bash
# Runs every test tier: native unit tests, a short run of every fuzz target,
# the demo store's own tests, the layering check of src/ (with the tests of the
# repository's Python tools), the Win32 adapter tests under Wine, and the
# end-to-end tests of the real program under Wine and Xvfb, on a Windows build signed with a
# throw-away certificate (the signatures are checked there). Ends with one line "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || { echo "installing the dependencies failed"; exit 1; }

passed=0
failed=0
count() {  # adds the figures of a tier: count PASSED FAILED NAME
    passed=$((passed + $1))
    failed=$((failed + $2))
    echo "== $3: $1 passed, $2 failed"
}

ctest_tier() {  # builds a CMake preset and runs its unit tests: ctest_tier PRESET NAME
    if cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; then
        ctest --preset "$1" -j2 --timeout 300 | tee "build/$1/ctest.log"
        summary=$(grep -E '[0-9]+% tests passed' "build/$1/ctest.log" | tail -1)
        total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
        bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
        if [ -n "$summary" ]; then count $((total - bad)) "$bad" "$2"; else count 0 1 "$2"; fi
    else
        count 0 1 "$2 (build)"
    fi
}

echo "== native build and unit tests"
ctest_tier native "native unit tests"

echo "== native unit tests under ThreadSanitizer (the download worker's threads)"
ctest_tier native-tsan "native unit tests (ThreadSanitizer)"

echo "== fuzz targets (a short run of each)"
# Every reader of outside bytes runs a fixed number of inputs under libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; each target counts as one test.
mkdir -p build
scripts/fuzz.sh 2>&1 | tee build/fuzz.log
line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' build/fuzz.log | tail -1)
if [ -n "$line" ]; then
    count "$(echo "$line" | cut -d' ' -f1)" "$(echo "$line" | cut -d' ' -f3)" "fuzz targets"
else
    count 0 1 "fuzz targets (no result)"
fi

echo "== demo store tests"
python3 -m unittest discover -s tools/demo-store -p 'test_*.py' 2>&1 | tee build/demo-store-tests.log
ran=$(grep -E '^Ran [0-9]+ test' build/demo-store-tests.log | sed -E 's/Ran ([0-9]+).*/\1/')
bad=$(grep -E '^FAILED' build/demo-store-tests.log | grep -oE '(failures|errors)=[0-9]+' | awk -F= '{s += $2} END {print s + 0}')
count "$(( ${ran:-0} - ${bad:-0} ))" "${bad:-0}" "demo store tests"
[ -n "$ran" ] || count 0 1 "demo store tests did not run"

echo "== layering check"
# The checker of src/'s include layers counts as one test; with it run the native tests of the
# repository's Python tools (the checker itself, the ids the end-to-end tests read from res/).
mkdir -p build
python3 -m unittest discover -s tests/tools -p 'test_*.py' 2>&1 | tee build/tools-tests.log
ran=$(grep -E '^Ran [0-9]+ test' build/tools-tests.log | sed -E 's/Ran ([0-9]+).*/\1/')
bad=$(grep -E '^FAILED' build/tools-tests.log | grep -oE '(failures|errors)=[0-9]+' | awk -F= '{s += $2} END {print s + 0}')
[ -n "$ran" ] || { ran=1; bad=1; echo "the tool tests did not run"; }
if python3 scripts/check_layers.py; then layers_bad=0; else layers_bad=1; fi
count "$(( ran - bad + 1 - layers_bad ))" "$(( bad + layers_bad ))" "layering check"

echo "== windows build, signed with a throw-away certificate"
# The one Windows build that the Win32 and end-to-end tiers run on is signed the way a vendor's
# release is (each file is signed in a fraction of a second; Wine does not check signatures), so those tiers
# test the signed program and installer, and test_signing.py and the installer test check the
# signatures against the throw-away authority. The certificate lives in the build folder and is
# reused while it is valid.
signing="$PWD/build/windows/test-signing"
export ORVANE_SIGNING_CA="$signing/ca.pem"
if tests/e2e/make_test_certificate.sh "$signing" &&
   cmake --preset windows -DORVANE_SIGN_CERT="$signing/signer.p12" -DORVANE_SIGN_KEY="$signing/signer.pass" \
         -DORVANE_SIGN_TIMESTAMP_URL= >/dev/null &&
   cmake --build --preset windows; then
    for tier in tests/win32/run.sh tests/e2e/run.sh; do
        echo "== $tier"
        bash "$tier" build/windows 2>&1 | tee build/tier.log
        line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' build/tier.log | tail -1)
        if [ -n "$line" ]; then
            count "$(echo "$line" | cut -d' ' -f1)" "$(echo "$line" | cut -d' ' -f3)" "$tier"
        else
            count 0 1 "$tier (no result)"
        fi
    done
else
    count 0 1 "windows build"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
