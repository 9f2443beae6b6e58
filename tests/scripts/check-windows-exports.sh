#!/bin/bash
# Usage: check-windows-exports.sh OBJDUMP BRIDGE-DLL LOADER-DLL EXPECTED-NATIVES
# The bridge DLL must export exactly the decorated stdcall names of the natives and depend
# only on system DLLs and the loader; the loader must export its entry point and its table.
set -euo pipefail
objdump=$1
bridge=$2
loader=$3
natives=$4
failed=0

# Names of the export table's entries: the lines after "[Ordinal/Name Pointer] Table".
exports_of() {
    "$objdump" -p "$1" | awk '
        /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
        inside && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ { print $NF; next }
        inside { inside = 0 }'
}
imports_of() {
    "$objdump" -p "$1" | awk '/^[[:space:]]*DLL Name:/ { print $3 }'
}

expected=$(awk 'NF == 2 {
        method = substr($1, 2); gsub(/_/, "_1", method)
        printf "_Java_com_tesmar_tovizaf_ToviZafInterface__1%s@%s\n", method, $2 }' "$natives" | sort)
actual=$(exports_of "$bridge" | sort)
if [ -z "$expected" ]; then
    echo "FAIL: no natives listed in $natives"
    exit 1
fi
if [ "$expected" != "$actual" ]; then
    echo "FAIL: exports of $(basename "$bridge") differ from the decorated natives (< expected, > actual)"
    diff <(echo "$expected") <(echo "$actual") || true
    failed=1
fi
undecorated=$(echo "$actual" | grep -v '^_.*@[0-9][0-9]*$' || true)
if [ -n "$undecorated" ]; then
    echo "FAIL: undecorated exports:"
    echo "$undecorated"
    failed=1
fi

# System DLLs and the loader only; a mingw runtime DLL would have to ship with the library.
loader_name=$(basename "$loader")
while read -r dll; do
    [ -z "$dll" ] && continue
    case "${dll,,}" in
        kernel32.dll | msvcrt.dll | api-ms-*.dll | "${loader_name,,}") ;;
        *) echo "FAIL: $(basename "$bridge") imports $dll"; failed=1 ;;
    esac
done <<<"$(imports_of "$bridge")"
if ! imports_of "$bridge" | grep -qix "$loader_name"; then
    echo "FAIL: $(basename "$bridge") does not link against $loader_name"
    failed=1
fi
while read -r dll; do
    [ -z "$dll" ] && continue
    case "${dll,,}" in
        kernel32.dll | msvcrt.dll | api-ms-*.dll) ;;
        *) echo "FAIL: $loader_name imports $dll"; failed=1 ;;
    esac
done <<<"$(imports_of "$loader")"

loader_exports=$(exports_of "$loader")
for name in ZafRtlLoad rtlPrivZafRtlFuncs; do
    if ! grep -qx "$name" <<<"$loader_exports"; then
        echo "FAIL: $loader_name does not export $name"
        failed=1
    fi
done

[ "$failed" = 0 ] || exit 1
echo "exports: $(echo "$actual" | wc -l) decorated natives, nothing else; imports: $(imports_of "$bridge" | tr '\n' ' ')"
