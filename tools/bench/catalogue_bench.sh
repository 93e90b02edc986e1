#!/usr/bin/env bash
# OrvanePurchase.exe with large catalogues under Wine: the demo store's generated catalogue of
# 1,000, 10,000 and 50,000 products in three variants (ten categories, a category per product,
# every product owned by the demo account) and an empty catalogue as the baseline. For each: the
# catalogue and purchases replies' sizes, launch to the first visible main window and to the filled
# list, the program's resident memory above the baseline's (and as a multiple of the catalogue
# reply, and of both replies), one category change and the change back, and the times per product
# with their ratio between sizes. Then a customer far away (a 150 ms round trip, a link of 2 MB/s):
# 10,000 and 50,000 products, generated and in the seed's words (a realistic catalogue), each
# started with the store compressing its replies and not, alternately in the same rounds: the
# replies' sizes whole and compressed, the bytes the store sent, whether the program asked for gzip,
# and launch to the filled list. The machine's load is printed beside the figures.
#
#   tools/bench/catalogue_bench.sh [--sizes 1000,10000,50000] [--variants batch,each,owned]
#                                  [--runs N] [--build DIR] [--wire-sizes 10000,50000]
#                                  [--wire-variants batch] [--wire-texts generated,seed]
#                                  [--latency-ms 150] [--bandwidth 2000000]
#
#   --sizes S          catalogue sizes (default 1000,10000,50000; empty: no memory table)
#   --variants V       batch (ten categories), each (a category per product), owned (all owned)
#   --runs N           runs of each catalogue, medians printed (default 5; --runs 1 for a quick look)
#   --build DIR        a Windows build folder (its ports are the demo store's); default
#                      build/bench-wine, configured with the default ports and built as needed
#   --wire-sizes S     sizes of the far customer's starts (default 10000,50000; empty: none)
#   --wire-variants V  their variants (default batch)
#   --wire-texts T     generated (made-up names), seed (the seed's words; default both)
#   --latency-ms N     the far customer's round trip (default 150)
#   --bandwidth N      the far customer's link in bytes per second (default 2000000)
#
# A launch or a list change may take up to 15 minutes before the run stops. Runs under Xvfb on
# the first free display of ORVANE_DISPLAYS (default 95-99), with the end-to-end harness's demo
# store and a Wine prefix of its own. It measures; it is not a test.
set -euo pipefail
exec python3 "$(dirname "$0")/catalogue_bench.py" "$@"
