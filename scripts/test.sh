#!/bin/bash
# Runs every test leg: installs what is missing, then builds and tests
#   linux-64    the library and its suites in a 64-bit JVM
#   windows     the 32-bit Windows DLL: its export table, its load under wine, and the client
#               library and the natives run under wine against their Linux runs
#   linux-32    the same suites in a 32-bit JVM
#   sanitizers  the same suites under AddressSanitizer and UndefinedBehaviorSanitizer
# Every leg runs; the script fails if any leg fails. Each leg is a preset of CMakePresets.json
# (cmake --preset NAME), with warnings as errors, in a build tree of its own. TOVIZAF_JOBS
# limits the jobs of builds and tests (default: the number of processors).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The configure step reads it too: it limits the nested trees and the tests (CMakeLists.txt).
export TOVIZAF_JOBS=${TOVIZAF_JOBS:-$(nproc)}
jobs=$TOVIZAF_JOBS
bash "$root/scripts/setup.sh" all || { echo "FAIL: could not install the packages the legs need"; exit 1; }
cd "$root" || exit 1

passed=0
failed=0
# The presets build with Ninja: a tree another generator made is started afresh.
use_ninja_tree() {
    if [ -f "$1/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
        echo "$1 was made by another generator than Ninja: building it afresh"
        rm -rf "$1"
    fi
}
# configure_leg NAME BUILD-TREE [CONFIGURE-ARGUMENTS...]
configure_leg() {
    local name=$1 build=$2
    shift 2
    use_ninja_tree "$build"
    cmake --preset "$name" "$@" >"$build.configure.log" 2>&1
}
# run_leg NAME BUILD-TREE [CONFIGURE-ARGUMENTS...]
run_leg() {
    local name=$1 build=$2
    echo "=== leg $name"
    if configure_leg "$@" \
        && cmake --build --preset "$name" -j "$jobs" >"$build.build.log" 2>&1 \
        && ctest --preset "$name" -j "$jobs"; then
        passed=$((passed + 1))
    else
        echo "FAIL: leg $name (logs: $build.configure.log, $build.build.log)"
        tail -20 "$build.build.log" 2>/dev/null
        failed=$((failed + 1))
    fi
}

# tovizaf.jar carries the linux-x86 and windows-x86 pairs, which the linux-32 and windows legs
# build too, from the same sources with the same flags: their trees are configured first and
# the linux-64 build makes the pairs there, so that each is compiled once. A tree that does not
# configure leaves its pair to a nested tree of build/ (its leg then fails on its own).
other_trees=()
if configure_leg linux-32 "$root/build-m32"; then
    other_trees+=("-DTOVIZAF_LINUX_X86_TREE=$root/build-m32")
else
    other_trees+=("-DTOVIZAF_LINUX_X86_TREE=")
fi
if configure_leg windows "$root/build-windows" "-DTOVIZAF_HOST_TREE=$root/build"; then
    other_trees+=("-DTOVIZAF_WINDOWS_X86_TREE=$root/build-windows")
else
    other_trees+=("-DTOVIZAF_WINDOWS_X86_TREE=")
fi
run_leg linux-64 "$root/build" "${other_trees[@]}"
# The windows leg compares its programs' runs under wine with the same programs built for
# Linux: the linux-64 tree's when it built them (the windows build brings them up to date
# there), else those of a nested tree of its own.
host_tree=
[ -f "$root/build/bin/tovizaf_native_steps" ] && host_tree=$root/build
run_leg windows "$root/build-windows" "-DTOVIZAF_HOST_TREE=$host_tree"
run_leg linux-32 "$root/build-m32"
run_leg sanitizers "$root/build-asan"

echo "legs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
