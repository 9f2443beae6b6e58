#!/bin/bash
# Builds what is missing, then runs the benchmark: every hot native against its floor, one
# table, a verdict per case; then the database file's table (bench/file/), then the client API
# against sqlite-jdbc (bench/peers/). Exits non-zero when a
# case misses its bound. Arguments go to the benchmark (--quick, --no-verdict, --no-traced,
# --trace-file PATH, --only PREFIX, --starts N; the file's table takes the first two and --only). The build
# tree is build/ (or $TOVIZAF_BUILD_DIR); with TOVIZAF_M32=1 it is build-m32/, built -m32, and
# the benchmark runs in the 32-bit JVM. The JVM is always the one the tree was configured for
# (its TOVIZAF_JNI_HOME). Run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}  # for a new tree; a configured one keeps its own
bash "$root/scripts/setup.sh" >&2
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
peer_options=()
while [ $# -gt 0 ]; do
    case $1 in
        --quick | --no-verdict) file_options+=("$1"); peer_options+=("$1") ;;
        --only) file_options+=("$1" "${2-}"); peer_options+=("$1" "${2-}"); shift ;;
        --trace-file | --starts) shift ;;
    esac
    shift
done
echo
file_status=0
"$build/bin/tovizaf_file_bench" "${file_options[@]}" || file_status=$?
# The client API against sqlite-jdbc: each side's work in fresh JVMs on the same processors.
echo
peers_status=0
classpath=$(sed -n 's/^TOVIZAF_PEERS_CLASSPATH:INTERNAL=//p' "$build/CMakeCache.txt")
peers_jni=$(sed -n 's/^TOVIZAF_PEERS_JNI:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -n "$classpath" ]; then
    "$jni_home/bin/java" -Djava.library.path="$build/lib:$peers_jni" -cp "$classpath" com.tesmar.tovizaf.bench.peers.Peers \
        --dir "$build/bench/peers-work" "${peer_options[@]}" || peers_status=$?
else
    echo "the table against sqlite-jdbc needs Debian's libxerial-sqlite-jdbc-java"
    peers_status=1
fi
worst=$((status > file_status ? status : file_status))
exit $((worst > peers_status ? worst : peers_status))
