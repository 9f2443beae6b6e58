#!/bin/bash
# Builds the Linux tree, its suites and the benchmark included, into build/ (or $TOVIZAF_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}  # for a new tree; a configured one keeps its own
build=${TOVIZAF_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIZAF_TESTS=ON >/dev/null
cmake --build "$build" -j "${TOVIZAF_JOBS:-$(nproc)}"
