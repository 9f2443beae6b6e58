#!/bin/bash
# Builds what is missing, then runs the benchmark: every hot native against its floor, one
# table, a verdict per case; then the database file's table (bench/file/). Exits non-zero when a
# case misses its bound. Arguments go to the benchmark (--quick, --no-verdict, --no-traced,
# --trace-file PATH, --only PREFIX, --starts N; the file's table takes the first two and --only). The build
# tree is build/ (or $TOVIZAF_BUILD_DIR); with TOVIZAF_M32=1 it is build-m32/, built -m32, and
# the benchmark runs in the 32-bit JVM. The JVM is always the one the tree was configured for
# (its TOVIZAF_JNI_HOME). Run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}  # for a new tree; a configured one keeps its own
bash "$root/scripts/setup.sh" all >&2
if [ "${TOVIZAF_M32:-0}" = 1 ]; then
    build=${TOVIZAF_BUILD_DIR:-$root/build-m32}
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIZAF_M32=ON >/dev/null
else
    build=${TOVIZAF_BUILD_DIR:-$root/build}
fi
TOVIZAF_BUILD_DIR=$build bash "$root/scripts/build.sh" >/dev/null
jni_home=$(sed -n 's/^TOVIZAF_JNI_HOME:PATH=//p' "$build/CMakeCache.txt")
status=0
"$jni_home/bin/java" -Xms1g -Xmx1g \
    -Djava.library.path="$build/lib:$build/bench/lib" \
    -cp "$build/tovizaf.jar:$build/bench/tovizaf-bench.jar" com.tesmar.tovizaf.bench.Bench \
    --trace-file "$build/bench/trace.txt" "$@" || status=$?
# The database file's table comes from a native program of its own (neither of its sides is
# Java); it takes the options that mean the same to it.
file_options=()
while [ $# -gt 0 ]; do
    case $1 in
        --quick | --no-verdict) file_options+=("$1") ;;
        --only) file_options+=("$1" "${2-}"); shift ;;
        --trace-file | --starts) shift ;;
    esac
    shift
done
echo
file_status=0
"$build/bin/tovizaf_file_bench" "${file_options[@]}" || file_status=$?
exit $((status > file_status ? status : file_status))
