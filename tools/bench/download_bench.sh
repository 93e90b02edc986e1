#!/usr/bin/env bash
# Download throughput: the download engine (WinINet range source, run under
# Wine by the bench mode of download_engine_test.exe) against curl, on the
# same large file of the demo store's mirror, several times in one run.
# Prints both throughputs and their ratio; the goal is engine/curl >= 1.0
# (median of the rounds). Then the resumed case: the file broken off at 60 %
# by mirror 1 and finished from mirror 2, against an uninterrupted download
# in the same run; the goal is at most the file's size + the overlap that a
# continued download asks for again, in bytes transferred.
#
#   tools/bench/download_bench.sh [--runs N] [--resume-runs N] [--file-id ID] [--build DIR] [--check]
#
#   --runs N         measured rounds (default 5), after one warm-up round; the
#                    order alternates: odd rounds run the engine first, even
#                    rounds curl first (on this machine the second of two
#                    back-to-back large transfers is slower whichever tool runs it)
#   --resume-runs N  rounds of the resumed case (default 3), alternating in the
#                    same way with an uninterrupted download; 0 leaves it out
#   --file-id ID     the demo store's file (default big300, 300 MB)
#   --build DIR      a Windows build (default build/bench-win, configured with
#                    the project's default ports when it is new); its
#                    download_engine_test.exe is built when missing, and the
#                    demo store listens on the ports the build was configured
#                    with (its CMakeCache.txt), as for the Wine test tiers. A
#                    port that is taken stops the run.
#   --check          exit 1 when the median ratio is below the goal, or the
#                    resumed case transferred more than its goal
#
# The demo store keeps its state (and the generated 300 MB file) in
# build/bench-store for the next run. Wine runs in $WINEPREFIX, or in
# build/bench-wineprefix (made on the first run).
#
# Engine time: measured inside the program around the engine run (request,
# headers, transfer and file writes). Wine's process start-up is outside the
# engine's time: it happens before the program's clock starts. curl time: its
# time_total (connection, transfer and file writes). Both write their file
# into the same folder, and every file of every round, the engine's and
# curl's, is compared byte for byte with the mirror's own file. The machine's
# load (/proc/loadavg) is printed before and after the measured rounds: other
# work on the machine slows both tools, unevenly.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=5
RESUME_RUNS=3
FILE_ID=big300
BUILD=""
CHECK=0
GOAL=1.0
OVERLAP=65536  # what a continued download asks for again (kResumeOverlap)
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --resume-runs) RESUME_RUNS=$2; shift 2 ;;
    --file-id) FILE_ID=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --check) CHECK=1; shift ;;
    -h|--help) sed -n '2,41p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

for tool in wine curl python3; do
  command -v "$tool" >/dev/null || { echo "download_bench: $tool is missing" >&2; exit 2; }
done

BUILD=$(mkdir -p "${BUILD:-$ROOT/build/bench-win}" && cd "${BUILD:-$ROOT/build/bench-win}" && pwd)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$BUILD/bench-build.log" 2>&1 ||
    { cat "$BUILD/bench-build.log" >&2; echo "download_bench: the configuration failed" >&2; exit 2; }
fi
if ! cmake --build "$BUILD" -j2 --target download_engine_test >>"$BUILD/bench-build.log" 2>&1; then
  tail -40 "$BUILD/bench-build.log" >&2
  echo "download_bench: the build failed" >&2
  exit 2
fi
EXE="$BUILD/download_engine_test.exe"

# The ports the build was configured with.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
HTTPS_PORT=$(cache ORVANE_STORE_HTTPS_PORT)
HTTP_PORT=$(cache ORVANE_STORE_HTTP_PORT)
MIRROR1_PORT=$(cache ORVANE_MIRROR1 | sed 's/.*://')
MIRROR2_PORT=$(cache ORVANE_MIRROR2 | sed 's/.*://')

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/bench-wineprefix}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX ..."
  wineboot -i >/dev/null 2>&1
fi

STATE="$ROOT/build/bench-store"
WORK=$(mktemp -d /tmp/orvane-bench.XXXXXX)
STORE_PID=""
cleanup() {
  if [ -n "$STORE_PID" ]; then kill "$STORE_PID" 2>/dev/null || true; wait "$STORE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$STATE"
python3 "$ROOT/tools/demo-store/demo_store.py" --state-dir "$STATE" --https-port "$HTTPS_PORT" \
  --http-port "$HTTP_PORT" --mirror1-port "$MIRROR1_PORT" --mirror2-port "$MIRROR2_PORT" >"$WORK/store.log" 2>&1 &
STORE_PID=$!
for _ in $(seq 1 100); do
  grep -q "demo-store ready" "$WORK/store.log" 2>/dev/null && break
  kill -0 "$STORE_PID" 2>/dev/null || { cat "$WORK/store.log" >&2; echo "download_bench: the demo store did not start (a port of $BUILD taken?)" >&2; exit 2; }
  sleep 0.2
done
grep -q "demo-store ready" "$WORK/store.log" || { echo "download_bench: the demo store did not start" >&2; exit 2; }
CONTROL="http://localhost:$HTTP_PORT/__demo"
URL="http://localhost:$MIRROR1_PORT/sendfile.php?id=$FILE_ID"
URL2="http://localhost:$MIRROR2_PORT/sendfile.php?id=$FILE_ID"

# The first request makes the store write the file (once per state folder).
SIZE=$(curl -sf -o /dev/null -w '%{size_download}' "$URL")
MIRROR_FILE=$(curl -sf "$CONTROL/files" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]]["path"])' "$FILE_ID")
[ "$(stat -c %s "$MIRROR_FILE")" = "$SIZE" ] || { echo "download_bench: $MIRROR_FILE is not $SIZE bytes" >&2; exit 2; }
echo "file $FILE_ID: $SIZE bytes from $URL (demo store on the ports of $BUILD)"
echo "engine: $EXE (its time excludes Wine's process start)"

ENGINE_FILE="$WORK/engine.bin"
CURL_FILE="$WORK/curl.bin"
WIN_ENGINE_FILE="Z:$(echo "$ENGINE_FILE" | tr / '\\')"
# One unmeasured round first: the first Wine start in a session also starts
# wineserver and its services, which compete for the processors meanwhile.
wine "$EXE" bench "$URL" "$WIN_ENGINE_FILE" >/dev/null
curl -sf -o "$CURL_FILE" "$URL"
engine_rates=()
curl_rates=()
load() { cut -d' ' -f1-3 /proc/loadavg; }
LOAD_BEFORE=$(load)
echo "load before the rounds (1, 5, 15 min): $LOAD_BEFORE"

rate() { python3 -c "print(f'{$1 / $2 / 1048576:.1f}')"; }
# One transfer by each tool: prints the rate in MB/s, or fails after saying why.
run_engine() {
  local out bytes seconds
  out=$(wine "$EXE" bench "$1" "$WIN_ENGINE_FILE" | tr -d '\r')
  bytes=$(echo "$out" | sed -n 's/^bytes=\([0-9]*\) seconds=.*/\1/p')
  seconds=$(echo "$out" | sed -n 's/^bytes=[0-9]* seconds=\([0-9.]*\)$/\1/p')
  if [ "$bytes" != "$SIZE" ]; then echo "engine run failed: $out" >&2; return 1; fi
  echo "$seconds"
}
run_curl() {
  local cbytes cseconds
  read -r cbytes cseconds < <(curl -sf -o "$CURL_FILE" -w '%{size_download} %{time_total}\n' "$URL")
  if [ "$cbytes" != "$SIZE" ]; then echo "curl run failed" >&2; return 1; fi
  echo "$cseconds"
}
same_as_mirror() {
  cmp -s "$1" "$MIRROR_FILE" || { echo "round $run: $2's file differs from the mirror's" >&2; exit 1; }
}

for run in $(seq 1 "$RUNS"); do
  rm -f "$ENGINE_FILE" "$CURL_FILE"
  if [ $((run % 2)) = 1 ]; then
    order="engine first"
    e=$(rate "$SIZE" "$(run_engine "$URL")") || exit 1
    c=$(rate "$SIZE" "$(run_curl)") || exit 1
  else
    order="curl first  "
    c=$(rate "$SIZE" "$(run_curl)") || exit 1
    e=$(rate "$SIZE" "$(run_engine "$URL")") || exit 1
  fi
  same_as_mirror "$ENGINE_FILE" engine
  same_as_mirror "$CURL_FILE" curl
  engine_rates+=("$e"); curl_rates+=("$c")
  printf 'run %d (%s): engine %8s MB/s   curl %8s MB/s   ratio %s   files identical to the mirror'"'"'s\n' \
    "$run" "$order" "$e" "$c" "$(python3 -c "print(f'{$e / $c:.2f}')")"
done
LOAD_AFTER=$(load)
echo "load after the rounds: $LOAD_AFTER"

python3 - "$GOAL" "$LOAD_BEFORE" "$LOAD_AFTER" "${engine_rates[*]}" "${curl_rates[*]}" <<'PY' | tee "$WORK/plain.txt"
import statistics, sys
goal = float(sys.argv[1])
engine = [float(x) for x in sys.argv[4].split()]
curl = [float(x) for x in sys.argv[5].split()]
e, c = statistics.median(engine), statistics.median(curl)
# Each round's two transfers ran back to back: the median of their ratios is
# the figure the goal is about.
ratio = statistics.median(x / y for x, y in zip(engine, curl))
print(f"median: engine {e:.1f} MB/s, curl {c:.1f} MB/s (ratio of the medians {e / c:.2f})")
print(f"median of the {len(engine)} rounds' ratios: engine/curl {ratio:.2f} "
      f"({'meets' if ratio >= goal else 'below'} the goal of {goal}); load {sys.argv[2]} before, {sys.argv[3]} after")
PY
PLAIN_FAILED=$(grep -c "below the goal" "$WORK/plain.txt" || true)

RESUME_FAILED=0
if [ "$RESUME_RUNS" -gt 0 ]; then
  CUT=$((SIZE * 6 / 10))
  echo
  echo "resumed: mirror 1 breaks off after $CUT bytes (60 %), mirror 2 finishes; against an uninterrupted"
  echo "download from mirror 2 (the engine's time over both runs; bytes: what the mirrors sent)"
  curl -sf -o /dev/null "$CONTROL/mirror?n=1&mode=cut&arg=$CUT"
  served() { curl -sf "$CONTROL/served" | python3 -c 'import json,sys; print(sum(e["bytes"] for e in json.load(sys.stdin)))'; }
  run_resumed() {
    local out seconds
    curl -sf -o /dev/null "$CONTROL/reset-log"
    out=$(wine "$EXE" bench-resume "$URL" "$URL2" "$WIN_ENGINE_FILE" "$SIZE" | tr -d '\r')
    seconds=$(echo "$out" | sed -n 's/^bytes=[0-9]* seconds=\([0-9.]*\)$/\1/p')
    if ! echo "$out" | grep -q "|Completed$"; then echo "resumed run failed: $out" >&2; return 1; fi
    echo "$seconds $(served)"
  }
  resumed_times=()
  whole_times=()
  transferred=()
  echo "load before: $(load)"
  resumed_round() {
    local out
    out=$(run_resumed) || exit 1
    read -r r bytes <<<"$out"
    same_as_mirror "$ENGINE_FILE" "the resumed engine"
  }
  whole_round() {
    w=$(run_engine "$URL2") || exit 1
    same_as_mirror "$ENGINE_FILE" "the uninterrupted engine"
  }
  for run in $(seq 1 "$RESUME_RUNS"); do
    if [ $((run % 2)) = 1 ]; then
      order="resumed first"
      resumed_round
      whole_round
    else
      order="whole first  "
      whole_round
      resumed_round
    fi
    resumed_times+=("$r"); whole_times+=("$w"); transferred+=("$bytes")
    printf 'run %d (%s): resumed %.3f s, %d bytes transferred (file + %d)   uninterrupted %.3f s   ratio %s   files identical\n' \
      "$run" "$order" "$r" "$bytes" "$((bytes - SIZE))" "$w" "$(python3 -c "print(f'{$r / $w:.2f}')")"
  done
  echo "load after: $(load)"
  python3 - "$SIZE" "$OVERLAP" "${resumed_times[*]}" "${whole_times[*]}" "${transferred[*]}" <<'PY' | tee "$WORK/resumed.txt"
import statistics, sys
size, overlap = int(sys.argv[1]), int(sys.argv[2])
resumed = [float(x) for x in sys.argv[3].split()]
whole = [float(x) for x in sys.argv[4].split()]
sent = [int(x) for x in sys.argv[5].split()]
most = max(sent)
print(f"resumed median {statistics.median(resumed):.3f} s against uninterrupted {statistics.median(whole):.3f} s "
      f"(median of the rounds' ratios {statistics.median(r / w for r, w in zip(resumed, whole)):.2f}); "
      f"at most {most} bytes transferred = file + {most - size} "
      f"({'meets' if most <= size + overlap else 'above'} the goal of file + {overlap})")
PY
  RESUME_FAILED=$(grep -c "above the goal" "$WORK/resumed.txt" || true)
fi

if [ "$CHECK" = 1 ] && { [ "$PLAIN_FAILED" != 0 ] || [ "$RESUME_FAILED" != 0 ]; }; then exit 1; fi
exit 0
