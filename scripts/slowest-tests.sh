#!/usr/bin/env bash
# Lists the slowest tests of the last run from its JUnit report:
#   slowest-tests.sh <junit file> [count]
# and complains about any test over 10 s whose name does not give a reason
# (its name must contain "Slow").
set -euo pipefail
report=$1; count=${2:-10}
[ -f "$report" ] || { echo "no test report at $report"; exit 0; }
echo "slowest tests:"
grep -o '<testcase name="[^"]*"[^>]*time="[^"]*"' "$report" |
    sed -E 's/<testcase name="([^"]*)".*time="([^"]*)"/\2 \1/' |
    sort -rn |
    awk -v n="$count" 'NR <= n { printf "  %7.2f s  %s\n", $1, $2 }'
long=$(grep -o '<testcase name="[^"]*"[^>]*time="[^"]*"' "$report" |
    sed -E 's/<testcase name="([^"]*)".*time="([^"]*)"/\2 \1/' |
    awk '$1 > 10 && $2 !~ /Slow/ { print "  " $2 " (" $1 " s)" }')
if [ -n "$long" ]; then
    echo "tests over 10 s without a reason in their name:"
    echo "$long"
fi
