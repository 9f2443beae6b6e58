#!/bin/bash
# Builds what is missing, then runs the benchmark: every hot native against its floor, one
# table, a verdict per case. Exits non-zero when a case misses its bound. Arguments go to the
# benchmark (--quick, --no-verdict, --no-traced, --trace-file PATH). The build tree is build/
# (or $TOVIZAF_BUILD_DIR); run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVIZAF_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh" >&2
TOVIZAF_BUILD_DIR=$build bash "$root/scripts/build.sh" >/dev/null
exec /usr/lib/jvm/java-17-openjdk-amd64/bin/java -Xms1g -Xmx1g \
    -Djava.library.path="$build/lib:$build/bench/lib" \
    -cp "$build/tovizaf.jar:$build/bench/tovizaf-bench.jar" com.tesmar.tovizaf.bench.Bench \
    --trace-file "$build/bench/trace.txt" "$@"
