#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build and
# its tests, one clang build with AddressSanitizer and UndefinedBehaviorSanitizer
# (every test program, the GUI ones with leak detection, and the fuzz
# targets), the thread-heavy tests under ThreadSanitizer, and a fuzzing run
# within a fixed budget. Each stage prints its wall and CPU minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
jobs=$(nproc)
# ccache keeps its own default folder in the user's cache, bounded in size.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}

stage_begin install
scripts/install-deps.sh
stage_end

stage_begin build
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage_end

stage_begin tests
ctest --test-dir build -j "$jobs" --output-on-failure --output-junit junit.xml
scripts/slowest-tests.sh build/junit.xml
stage_end

# One clang build serves the sanitizer runs and the fuzz targets: no
# program, no benchmarks, light debug information.
stage_begin "sanitizer build"
CC=clang CXX=clang++ scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DTZ_SANITIZE=ON -DTZ_FUZZ=ON -DTZ_BUILD_PROGRAM=OFF -DTZ_BUILD_BENCH=OFF
stage_end

stage_begin "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure
stage_end

stage_begin "thread sanitizer"
scripts/sanitize-threads.sh build-tsan 2
stage_end

stage_begin fuzzing
scripts/fuzz.sh build-asan "${TZ_FUZZ_BUDGET:-120}"
stage_end
echo "== all tests passed"
