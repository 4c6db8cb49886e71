#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once:
# fuzz.sh <build folder> <seconds>. New inputs go to a temporary folder; the
# corpus in fuzz/corpus/<target> is read only.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; seconds=$2
work=$(mktemp -d)
pids=()
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  mkdir -p "$work/$name"
  corpus=fuzz/corpus/${name#fuzz_}
  ( cd "$work" && "$OLDPWD/$f" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      "$work/$name" "$OLDPWD/$corpus" >"$work/$name.log" 2>&1 ) &
  pids+=("$!:$name")
done
rc=0
for p in "${pids[@]}"; do
  if ! wait "${p%%:*}"; then
    echo "fuzz target ${p#*:} found a fault:"; tail -40 "$work/${p#*:}.log"; rc=1
  else
    echo "fuzz target ${p#*:}: $(grep -E '^Done' "$work/${p#*:}.log" | tail -1)"
  fi
done
rm -rf "$work"
exit $rc
