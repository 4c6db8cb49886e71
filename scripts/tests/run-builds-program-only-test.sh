#!/usr/bin/env bash
# scripts/run.sh configures its build folder for the program and its plug-ins
# alone: configured with the options it passes, the build has the program and
# the plug-ins among its targets and no test program, test plug-in or
# benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$(grep -E '^[[:space:]]*scripts/build\.sh build ' "$root/scripts/run.sh")
read -r -a words <<<"$line"
options=("${words[@]:2}")
cmake -S "$root" -B "$work/build" -G Ninja "${options[@]}" >/dev/null
targets=$(ninja -C "$work/build" -t targets all | sed 's/:.*//')

failures=0
for want in bin/WinVLO bin/plugins/TzBDLL19.so bin/plugins/TzBDLL03.so; do
  grep -qx "$want" <<<"$targets" || { echo "missing target: $want"; failures=$((failures + 1)); }
done
# Test programs, benchmarks and anything in a test-only folder (the tests'
# own plug-ins).
extra=$(grep -E '^bin/(.*(_tests|test|bench)[^/]*|[^/]*test[^/]*/.*)$' <<<"$targets" || true)
if [ -n "$extra" ]; then
  echo "run.sh builds test programs or benchmarks:"
  echo "$extra" | head -20
  failures=$((failures + 1))
fi
exit $failures
