#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build (the
# program, the plug-ins and the benchmarks, without the test programs), one
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer that runs
# every test program (the GUI ones with leak detection) and holds the fuzz
# targets, the thread-heavy tests under ThreadSanitizer, and a fuzzing run
# within a fixed budget. Each stage prints its wall and CPU minutes.
# TZ_JOBS sets the parallel jobs of every stage (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
export TZ_JOBS=${TZ_JOBS:-$(nproc)}
jobs=$TZ_JOBS
# ccache keeps its own default folder in the user's cache, bounded in size.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}

stage_begin install
scripts/install-deps.sh
stage_end

# The test programs build and run once, in the sanitizer build below; this
# build checks that the program, the plug-ins (linked with --no-undefined)
# and the benchmarks build; the benchmarks then run once in a short mode, to
# find crashes, not to time anything: so it builds light (-O0, no debug
# information), which halves its compile time. Its own folder keeps the
# optimised program that scripts/run.sh builds in build/ as it is.
stage_begin build
scripts/build.sh build-light -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_BUILD_TESTS=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG"
# The plug-ins of this build are the shipped ones: no test-only exports.
scripts/check-exports.sh build-light
stage_end

# Every benchmark program once, at its smallest sizes for the shortest time:
# one that crashes or stops with an error fails the run.
stage_begin "benchmarks (short)"
scripts/run-benches.sh build-light
stage_end

# The program itself as a newcomer meets it, in a fresh home on a virtual X
# server: the set-up wizard with a new user, a table build, a restart and
# File > Open (an in-process test can pass while the program fails).
stage_begin "program end-to-end"
scripts/tests/new-user-e2e.sh build-light
stage_end

# One clang build serves the tests and the fuzz targets: no program, no
# benchmarks, light debug information. Only the libraries the fuzz targets
# run are optimised (fuzz/CMakeLists.txt); the plug-ins and the window
# layer compile at -O0, which the sanitizers check as well, in two thirds
# of the time.
stage_begin "sanitizer build"
CC=clang CXX=clang++ scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -gline-tables-only" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -gline-tables-only" \
  -DTZ_SANITIZE=ON -DTZ_FUZZ=ON -DTZ_BUILD_PROGRAM=OFF -DTZ_BUILD_BENCH=OFF
stage_end

# Every test (with the layering check), the ten slowest listed, with twice
# as many jobs as cores: every run of the command is a busy machine, so a
# test that passes only on a quiet one fails here first. The leak
# checker still reaches a thread's dynamic thread-local blocks through the
# thread's own list of them, so the sanitizer need not follow __tls_get_addr:
# it guesses a block's size from the bytes before it, and a wrong guess now
# and then made the leak check itself crash at the end of a passing program.
stage_begin "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan -j "$((2 * jobs))" --output-on-failure --output-junit junit.xml
scripts/slowest-tests.sh build-asan/junit.xml
stage_end

# Once each: the sanitizer judges the order of every access a run makes, and
# the thread tests repeat their races inside; sanitize-threads.sh with more
# repeats is there for hunting a rare one.
stage_begin "thread sanitizer"
scripts/sanitize-threads.sh build-tsan 1
stage_end

stage_begin fuzzing
scripts/fuzz.sh build-asan "${TZ_FUZZ_BUDGET:-120}"
stage_end
echo "== all tests passed"
