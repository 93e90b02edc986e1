#!/usr/bin/env bash
# Builds the fuzz targets (cmake --preset fuzz: clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each one, one after another, from its
# seed corpus (tests/fuzz/corpus/NAME) and what earlier runs found
# (build/fuzz/corpus/NAME):
#   scripts/fuzz.sh [--runs N | --minutes N] [NAME...]
# --runs N      N inputs per target (default 2000): the short run of the test command
# --minutes N   N minutes per target
# A crash, a failed check, undefined behaviour, a leak or a time-out of one
# input fails its target; the input is kept as build/fuzz/crashes/NAME-*.
# Prints one line per target ("fuzz NAME: passed, E executions") and
# "N passed, M failed"; exits non-zero when a target failed.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=2000
minutes=""
names=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --minutes) minutes="$2"; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) names+=("$1"); shift ;;
    esac
done

if ! { cmake --preset fuzz >/dev/null && mkdir -p build && cmake --build --preset fuzz >build/fuzz-build.log 2>&1; }; then
    tail -40 build/fuzz-build.log 2>/dev/null
    echo "the fuzz build failed"
    echo "0 passed, 1 failed"
    exit 1
fi

if [ ${#names[@]} -eq 0 ]; then
    for source in tests/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" .cpp)
        names+=("${name%_fuzz}")
    done
fi

mkdir -p build/fuzz/crashes build/fuzz/logs
passed=0
failed=0
for name in "${names[@]}"; do
    binary="build/fuzz/${name}_fuzz"
    seeds="tests/fuzz/corpus/$name"
    found="build/fuzz/corpus/$name"
    log="build/fuzz/logs/$name.log"
    mkdir -p "$found" "$seeds"
    if [ -n "$minutes" ]; then
        limit=(-max_total_time=$((minutes * 60)))
    else
        limit=(-runs="$runs")
    fi
    # New inputs go to the first folder (build/), the seeds are only read.
    "$binary" "${limit[@]}" -timeout=10 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/crashes/$name-" "$found" "$seeds" >"$log" 2>&1
    status=$?
    executions=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' | tail -1)
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        echo "fuzz $name: passed, ${executions:-0} executions"
    else
        failed=$((failed + 1))
        echo "fuzz $name: FAILED (exit $status, ${executions:-?} executions); log: $log"
        grep -E 'ERROR:|SUMMARY:|check failed|runtime error' "$log" | head -5 | sed 's/^/    /'
        ls build/fuzz/crashes/"$name"-* 2>/dev/null | head -3 | sed 's/^/    input: /'
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
