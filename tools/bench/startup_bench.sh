#!/usr/bin/env bash
# Start-up time of OrvanePurchase.exe under Wine (launch to its filled main window, the demo
# account's login remembered), with its diagnostic log on and off (/nolog), against the floor of
# the same Wine (a program that shows one dialog), median of several rounds at each store latency,
# with the store's traffic per start.
#
#   tools/bench/startup_bench.sh [--runs N] [--latencies 0,150] [--build DIR]
#
#   --runs N         measured rounds per latency (default 5), after one unmeasured start of
#                    each; odd rounds start the program with the log, then without, then the
#                    floor, even rounds the other way round
#   --latencies L    store latencies in ms, set with the demo store's /__demo/latency (default 0,150)
#   --build DIR      a Windows build folder (its ports are the demo store's); default
#                    build/bench-wine, configured with the default ports and built as needed
#
# Runs under Xvfb on the first free display of ORVANE_DISPLAYS (default 95-99), with the
# end-to-end harness's demo store and a Wine prefix of its own. It measures; it is not a test.
set -euo pipefail
exec python3 "$(dirname "$0")/startup_bench.py" "$@"
