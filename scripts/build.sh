#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [cmake options...]
# TZ_JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# clang compiles this code in about half the time gcc takes; gcc serves where
# clang is missing. A folder keeps the compiler it was first configured with.
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null; then
  export CC=clang CXX=clang++
fi
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${TZ_JOBS:-$(nproc)}"
