#!/usr/bin/env bash
# Runs every benchmark program of a build (bench/ and ui/bench/; a source
# without a program of its name, such as a baseline's, is passed over) once
# in a short mode, so that a benchmark that crashes, aborts or hangs fails
# the test command:
#   run-benches.sh <build folder>
# Each Google Benchmark program runs the first (smallest) size of each of its
# benchmarks for the shortest time; the node-server load program answers a
# few requests. The programs honour TZ_BENCH_SHORT where a size is set
# outside their argument lists. Prints each program's time and the total.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
bin=$build/bin
per_program=${TZ_BENCH_TIMEOUT:-300}
export TZ_BENCH_SHORT=1 QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# The benchmarks to run: of each benchmark's instances the first listed,
# the instances told apart by their numeric arguments ("1000", "topics:1000").
short_filter() {
    "$1" --benchmark_list_tests=true | awk -F/ '
        {
            key = ""
            for (i = 1; i <= NF; i++) if ($i !~ /^([A-Za-z_]+:)?-?[0-9]+$/) key = key "/" $i
            if (!(key in seen)) { seen[key] = 1; names = names (names ? "|" : "") $0 }
        }
        END { print "^(" names ")$" }'
}

run() {
    local name=$1; shift
    local t0 t1 rc
    t0=$(date +%s.%N)
    timeout -k 10 "$per_program" "$@" >"$logs/$name" 2>&1
    rc=$?
    t1=$(date +%s.%N)
    # A benchmark that stops with an error has not run to its end either.
    if [ "$rc" -eq 0 ] && grep -q "ERROR OCCURRED" "$logs/$name"; then rc=1; fi
    awk -v n="$name" -v t0="$t0" -v t1="$t1" -v rc="$rc" \
        'BEGIN { printf "%-24s %6.1f s%s\n", n, t1 - t0, rc ? "  FAILED (exit " rc ")" : "" }'
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "$logs/$name"
        failed+=("$name")
    fi
}

failed=()
ran=0
start=$(date +%s.%N)
for src in bench/*.cpp ui/bench/*.cpp; do
    name=$(basename "$src" .cpp)
    program=$bin/$name
    [ -x "$program" ] || continue
    ran=$((ran + 1))
    if [ "$name" = NodeServerBench ]; then
        run "$name" "$program" --count 20
        continue
    fi
    if ! filter=$(short_filter "$program" 2>"$logs/$name"); then
        echo "$name: its benchmarks cannot be listed"
        cat "$logs/$name"
        failed+=("$name")
        continue
    fi
    run "$name" "$program" --benchmark_filter="$filter" --benchmark_min_time=0.001 --benchmark_color=false
done
awk -v n="$ran" -v t0="$start" -v t1="$(date +%s.%N)" 'BEGIN { printf "benchmarks: %d programs, %.1f s in all\n", n, t1 - t0 }'
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks that did not run to their end: ${failed[*]}"
    exit 1
fi
