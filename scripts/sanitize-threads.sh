#!/usr/bin/env bash
# Builds the non-GUI libraries and their tests with ThreadSanitizer (clang,
# TZ_TSAN) and runs the tests labelled "threads" a few times each:
#   sanitize-threads.sh <build folder> [repeats (default 3)]
# Exits non-zero when a test fails or the sanitizer reports anything.
# TZ_JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: sanitize-threads.sh <build folder> [repeats]}
repeats=${2:-3}
jobs=${TZ_JOBS:-$(nproc)}

# Light: -O1 and line tables only, the non-GUI test programs and what they
# need (tzapp_tests brings the test plug-in; the task layer's tests bring
# TzBDLL94 and TzBDLL03).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DTZ_TSAN=ON -DTZ_BUILD_GUI=OFF -DTZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target tzplatform_tests tzlib_tests tzapp_tests tzbuild_tests TzBDLL94_tests TzBDLL03_tests tznet_tests TzRefCore_tests

# A report fails the test at once (exit code 66).
options="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
if [ -s scripts/tsan-suppressions.txt ]; then options+=" suppressions=$PWD/scripts/tsan-suppressions.txt"; fi
export TSAN_OPTIONS="$options ${TSAN_OPTIONS:-}"
# The sanitizer needs its fixed address-space layout; with address-space
# randomisation off ("setarch -R") a kernel with high mmap randomness gives
# it that too ("unexpected memory mapping" otherwise).
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi
"${run[@]}" ctest --test-dir "$dir" -L threads -j "$jobs" --repeat until-fail:"$repeats" --output-on-failure
