#!/bin/bash
# Usage: check-jar-natives.sh JAR-TOOL JAR PLATFORM OBJCOPY DEBUG-DIR FILE...
#            [--windows-exports OBJDUMP EXPECTED-NATIVES]
# The jar's natives/PLATFORM/ holds exactly the given files and SHA256SUMS, their checksums,
# each file as the build's file stripped
# by OBJCOPY with a debug link to DEBUG-DIR/<name>.debug, byte for byte: no debug section,
# and a debug file beside the build, for a Linux library also under its build ID. With --windows-exports, the export check of the Windows
# DLLs runs once more on the jar's pair.
set -euo pipefail
jar_tool=$1 jar=$2 platform=$3 objcopy=$4 debug_dir=$5
shift 5
objdump=${objcopy%objcopy}objdump
files=()
while [ $# -gt 0 ] && [ "$1" != --windows-exports ]; do
    files+=("$1")
    shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

(cd "$work" && "$jar_tool" xf "$jar" "natives/$platform/")
folder=$work/natives/$platform
expected=$( (for file in "${files[@]}"; do basename "$file"; done; echo SHA256SUMS) | sort)
actual=$(ls -A "$folder" 2>/dev/null | sort)
if [ "$expected" != "$actual" ]; then
    echo "FAIL: natives/$platform/ in $(basename "$jar") holds [$(echo $actual)], expected [$(echo $expected)]"
    failed=1
fi
for file in "${files[@]}"; do
    name=$(basename "$file")
    [ -f "$folder/$name" ] || continue
    SOURCE_DATE_EPOCH=0 "$objcopy" --strip-unneeded "--add-gnu-debuglink=$debug_dir/$name.debug" "$file" "$work/$name.stripped"
    if ! cmp -s "$work/$name.stripped" "$folder/$name"; then
        echo "FAIL: natives/$platform/$name is not $file stripped"
        failed=1
    fi
    sections=$("$objdump" -h "$folder/$name" | awk '{ print $2 }')
    if grep -q '^\.debug' <<<"$sections" || ! grep -qx '\.gnu_debuglink' <<<"$sections"; then
        echo "FAIL: natives/$platform/$name carries debug sections or no debug link: $(echo $sections)"
        failed=1
    fi
    [ -s "$debug_dir/$name.debug" ] || { echo "FAIL: no $debug_dir/$name.debug"; failed=1; }
    # gdb finds a Linux library's debug file by its build ID, wherever the library was loaded from.
    if [ "$platform" != windows-x86 ]; then
        id=$(readelf -n "$folder/$name" | sed -n 's/^ *Build ID: //p')
        if ! cmp -s "$debug_dir/$name.debug" "$debug_dir/../.build-id/${id:0:2}/${id:2}.debug"; then
            echo "FAIL: no debug file of $name under its build ID [$id]"
            failed=1
        fi
    fi
done

# The checksums the loader checks the extracted files against.
if ! (cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) || [ "$(wc -l <"$folder/SHA256SUMS")" != "${#files[@]}" ]; then
    echo "FAIL: natives/$platform/SHA256SUMS does not hold the checksum of each file"
    failed=1
fi

if [ $# -gt 0 ]; then
    objdump=$2 natives=$3
    bash "$(dirname "$0")/check-windows-exports.sh" "$objdump" "$folder/tovizaf313.dll" "$folder/zafrtw67.dll" \
        "$natives" || failed=1
fi

[ "$failed" = 0 ] || exit 1
echo "natives/$platform/: $(echo $actual), stripped from $(dirname "${files[0]}"), debug files in $debug_dir"
