#!/bin/bash
# Usage: cmake-package-test.sh CMAKE BUILD-DIR CONSUMER-DIR [CMAKE-ARGUMENT...]
# "cmake --install" into a fresh prefix; the CMake project CONSUMER-DIR finds the package
# there (find_package(tovizaf313 3.1)), links the bridge's imported target, which brings the
# client library's and its header, and runs: the client library answers through its table,
# both libraries resolved from the prefix.
set -uo pipefail
cmake=$1 build=$2 consumer=$3
shift 3
# The rest configure the consumer (-m32 for a 32-bit build's libraries).
arguments=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
step() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log"; fail "$*"; exit 1; }
}

step "$work/install.log" "$cmake" --install "$build" --prefix "$prefix"
step "$work/configure.log" "$cmake" -S "$consumer" -B "$work/consumer" "-DCMAKE_PREFIX_PATH=$prefix" "${arguments[@]}"
step "$work/build.log" "$cmake" --build "$work/consumer"
out=$("$work/consumer/tovizaf_consumer" 2>&1)
status=$?
if [ "$status" != 0 ] || ! grep -qx 'client library [^ ].*' <<<"$(sed -n 1p <<<"$out")" \
    || [ "$(sed -n '2,$p' <<<"$out")" != "bridge entry linked" ]; then
    fail "the consumer exited $status and printed: [$out]"
fi
for library in libzafrtw67.so libtovizaf313.so; do
    resolved=$(ldd "$work/consumer/tovizaf_consumer" | awk -v l=$library '$1 == l { print $3 }')
    [ "$resolved" = "$prefix/lib/$library" ] || fail "the consumer finds $library at [$resolved]"
done
# A version the package does not give is refused.
mkdir "$work/newer"
sed 's/find_package(tovizaf313 3.1 REQUIRED)/find_package(tovizaf313 4.0 REQUIRED)/' "$consumer/CMakeLists.txt" \
    >"$work/newer/CMakeLists.txt"
cp "$consumer/main.cpp" "$work/newer/"
if "$cmake" -S "$work/newer" -B "$work/newer-build" "-DCMAKE_PREFIX_PATH=$prefix" "${arguments[@]}" \
    >"$work/newer.log" 2>&1; then
    fail "find_package(tovizaf313 4.0) found 3.1.3"
fi

[ "$failed" = 0 ] || exit 1
echo "find_package(tovizaf313) from $prefix: the consumer printed [$(echo $out)]"
