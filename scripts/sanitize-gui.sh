#!/usr/bin/env bash
# Builds the GUI test programs with AddressSanitizer, its leak checker and
# UndefinedBehaviorSanitizer (clang, TZ_SANITIZE) and runs them on the
# offscreen platform:
#   sanitize-gui.sh <build folder>
# Leaks inside Qt, fontconfig and glib are suppressed (scripts/lsan-qt.supp);
# any other report fails the run. TZ_JOBS sets the parallel jobs (default:
# the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: sanitize-gui.sh <build folder>}
jobs=${TZ_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}

# Light: -O1 and line tables only; only the GUI test programs and what they
# need (the libraries below them and the prompt plug-in).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DTZ_SANITIZE=ON -DTZ_BUILD_GUI=ON -DTZ_BUILD_BENCH=OFF >/dev/null
programs=(tzgui_tests tzui_tests)
cmake --build "$dir" -j "$jobs" --target "${programs[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-qt.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 ${UBSAN_OPTIONS:-}"
# Each test in a process of its own, as in every other run: a report names
# the test that caused it. The tests of a build sub-folder are its programs'
# alone.
rc=0
for sub in platform/gui ui; do
  ctest --test-dir "$dir/$sub" -j "$jobs" --output-on-failure || rc=1
done
exit $rc
