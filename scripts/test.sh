#!/bin/bash
# Runs every test leg: installs what is missing, then builds and tests
#   linux-64    the library and its suites in a 64-bit JVM
#   windows     the 32-bit Windows DLL: its export table, its load under wine, and the client
#               library and the natives run under wine against their Linux runs
#   linux-32    the same suites in a 32-bit JVM
#   sanitizers  the same suites under AddressSanitizer and UndefinedBehaviorSanitizer
# Every leg runs; the script fails if any leg fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh" || { echo "FAIL: could not install the packages the legs need"; exit 1; }

passed=0
failed=0
run_leg() {
    local name=$1 build=$2
    shift 2
    echo "=== leg $name"
    if cmake -S "$root" -B "$build" "$@" >"$build.configure.log" 2>&1 \
        && cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 \
        && ctest --test-dir "$build" --output-on-failure -j "$jobs"; then
        passed=$((passed + 1))
    else
        echo "FAIL: leg $name (logs: $build.configure.log, $build.build.log)"
        tail -20 "$build.build.log" 2>/dev/null
        failed=$((failed + 1))
    fi
}

run_leg linux-64 "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_leg windows "$root/build-windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release
run_leg linux-32 "$root/build-m32" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIZAF_M32=ON
run_leg sanitizers "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIZAF_SANITIZE=ON

echo "legs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
