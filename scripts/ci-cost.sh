#!/usr/bin/env bash
# What the test command costs on a small machine: runs scripts/test.sh on a
# fresh clone of this repository's committed HEAD, limited to two cores, first
# with an empty compiler cache, then again on another fresh clone with the
# cache it left and one source file changed. Prints wall and CPU minutes per
# stage of each run.
#
#   ci-cost.sh [cores]        (default: 0,1 -- a taskset core list)
#
# The clones and the private cache live in a temporary folder that is removed
# at the end; the packages are installed once, as the test command does.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR=$work/ccache

run() {
    local name=$1 clone=$2
    local t0 t1
    t0=$(date +%s)
    if ! taskset -c "$cores" "$clone/scripts/test.sh" >"$work/$name.log" 2>&1; then
        echo "$name: the test command failed; its last lines:"; tail -30 "$work/$name.log"; exit 1
    fi
    t1=$(date +%s)
    echo "$name ($(awk -v s=$((t1 - t0)) 'BEGIN { printf "%.1f", s / 60 }') min in all):"
    grep -E '^== stage .*: wall' "$work/$name.log" | sed 's/^== stage /  /'
}

commit=$(git -C "$repo" rev-parse HEAD)
git clone -q "$repo" "$work/cold"
git -C "$work/cold" checkout -q "$commit"
run "empty cache" "$work/cold"

git clone -q "$repo" "$work/warm"
git -C "$work/warm" checkout -q "$commit"
# One source file changed: a comment at the end of the topic document.
echo "// changed by ci-cost" >>"$work/warm/library/src/TzSDoc.cpp"
run "warm cache, one file changed" "$work/warm"
