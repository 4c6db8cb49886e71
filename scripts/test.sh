#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build, the
# non-GUI libraries under AddressSanitizer and UndefinedBehaviorSanitizer, and
# a bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}

echo "== build and test"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build -j "$jobs" --output-on-failure

# One clang build serves both the sanitizer run of the non-GUI tests and the
# fuzz targets, so the libraries are compiled twice in all, not three times.
echo "== sanitizers (non-GUI) and fuzzing"
CC=clang CXX=clang++ scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTZ_SANITIZE=ON -DTZ_FUZZ=ON \
  -DTZ_BUILD_GUI=OFF -DTZ_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure
scripts/fuzz.sh build-asan "${TZ_FUZZ_SECONDS:-30}"
echo "== all tests passed"
