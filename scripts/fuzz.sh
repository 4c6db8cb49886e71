#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build within a fixed total budget:
#   fuzz.sh <build folder> <total seconds>
# The budget is CPU time, split evenly among the targets (at least 5 s each)
# and run as many at a time as there are cores, so adding targets does not
# add minutes. New inputs go to a temporary folder; the corpus in
# fuzz/corpus/<target> is read only. TZ_JOBS sets how many run at a time
# (default: the number of cores). Every target starts from the same seed
# (TZ_FUZZ_SEED, default 1), so a run here explores what a longer run with
# that seed explored first; TZ_FUZZ_SEED=0 picks a new seed each time, for
# exploring.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; budget=$2
jobs=${TZ_JOBS:-$(nproc)}
seed=${TZ_FUZZ_SEED:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] && targets+=("$(realpath "$f")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $dir"; exit 0; }
each=$(( budget / ${#targets[@]} ))
[ "$each" -ge 5 ] || each=5
echo "fuzzing ${#targets[@]} targets for $each s each, $jobs at a time"

run_one() {
  local f=$1 each=$2 work=$3 root=$4 seed=$5
  local name corpus
  name=$(basename "$f")
  corpus=$root/fuzz/corpus/${name#fuzz_}
  mkdir -p "$work/$name"
  if (cd "$work" && "$f" -max_total_time="$each" -seed="$seed" -rss_limit_mb=2048 -print_final_stats=0 \
        "$work/$name" "$corpus" >"$work/$name.log" 2>&1); then
    echo "fuzz target $name: $(grep -E '^Done' "$work/$name.log" | tail -1)"
  else
    echo "fuzz target $name found a fault:"; tail -40 "$work/$name.log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ "{}" "$each" "$work" "$PWD" "$seed"
