#!/bin/bash
# Cross-builds tovizaf313.dll and zafrtw67.dll for 32-bit Windows into build-windows/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}  # for a new tree; a configured one keeps its own
build=${TOVIZAF_WINDOWS_BUILD_DIR:-$root/build-windows}
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${TOVIZAF_JOBS:-$(nproc)}"
