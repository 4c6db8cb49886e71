#!/usr/bin/env bash
# Installs what is needed, builds the program and its plug-ins (no test
# programs, no benchmarks) and starts it on the bundled sample knowledge base.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_BUILD_TESTS=OFF -DTZ_BUILD_BENCH=OFF
if [ -x build/bin/WinVLO ]; then
  exec build/bin/WinVLO "$@"
fi
echo "Built the libraries in build/; the program itself is not there yet."
