#!/bin/bash
# Usage: compare-steps.sh OUTPUT-PREFIX WINE HOST-PROGRAM WINDOWS-PROGRAM [HOST-ARGUMENT WINDOWS-ARGUMENT]
# Runs a step program built for Linux and the same program built for Windows (under wine, in
# the folder of its DLLs), and fails unless both complete and print the same lines. The outputs
# stay beside OUTPUT-PREFIX (.linux, .windows) for a look; the difference is printed.
set -uo pipefail
prefix=$1 wine=$2 host=$3 windows=$4
host_args=() windows_args=()
if [ $# -eq 6 ]; then
    host_args=("$5")
    windows_args=("$6")
fi
# The bridge's trace shows the JNI handle of an element (jobj[i], jarg[i]): an address, which
# differs between any two runs. Every other line is compared as it is.
mask_handles() {
    sed -E -i 's/^(\[DEBUGC\] +j(obj|arg)\[[0-9]+\] = )-?[0-9]+$/\1<handle>/' "$1"
}
failed=0
"$host" "${host_args[@]}" >"$prefix.linux" 2>"$prefix.linux.err" || { echo "FAIL: the Linux run failed ($?)"; failed=1; }
# The Windows C runtime writes text-mode lines ending in CR LF; the lines themselves must agree.
(cd "$(dirname "$windows")" && "$wine" "./$(basename "$windows")" "${windows_args[@]}") 2>"$prefix.windows.err" \
    | tr -d '\r' >"$prefix.windows"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || { echo "FAIL: the Windows run failed ($status)"; cat "$prefix.windows.err"; failed=1; }
mask_handles "$prefix.linux"
mask_handles "$prefix.windows"
if ! diff -u --label linux --label windows "$prefix.linux" "$prefix.windows"; then
    echo "FAIL: the Windows run's output differs from the Linux run's"
    failed=1
fi
[ -s "$prefix.linux" ] || { echo "FAIL: no output"; failed=1; }
[ $failed -eq 0 ] && echo "$(wc -l <"$prefix.linux") lines alike on Linux and Windows"
exit $failed
