#!/bin/bash
# The main job: installs what the shell needs when it is missing (setup.sh shell), builds only
# that (its first run says so) and starts the shell on the embedded client library. Arguments go
# to the shell (see the README). TOVIZAF_JOBS limits the build's jobs (default: the number of
# processors); TOVIZAF_BUILD_DIR builds elsewhere than build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}  # for a new tree; a configured one keeps its own
build=${TOVIZAF_BUILD_DIR:-$root/build}
jobs=${TOVIZAF_JOBS:-$(nproc)}
bash "$root/scripts/setup.sh" shell >&2
[ -f "$build/shell/tovizaf-shell.jar" ] || echo "building the shell, about a minute" >&2
# The shell needs the two libraries, the Java classes and its own jar: not the tests, nor the
# other platforms' natives that tovizaf.jar carries. A new tree is configured without the suites
# (whose packages the shell does not need); a configured tree reconfigures itself.
log="$build.main.log"
mkdir -p "$build"
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIZAF_TESTS=OFF; } >"$log" 2>&1 \
    || ! cmake --build "$build" -j "$jobs" --target tovizaf_shell >>"$log" 2>&1; then
    cat "$log" >&2
    echo "the shell's build failed (log: $log)" >&2
    exit 2
fi
exec /usr/lib/jvm/java-17-openjdk-amd64/bin/java -Dtovizaf.natives=system -Djava.library.path="$build/lib" \
    -cp "$build/tovizaf-classes.jar:$build/shell/tovizaf-shell.jar" com.tesmar.tovizaf.shell.Shell "$@"
