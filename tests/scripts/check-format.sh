#!/bin/bash
# Usage: check-format.sh SOURCE-ROOT
# Every C++ file of the repository is as clang-format lays it out with the root's settings.
set -uo pipefail
cd "$1" || exit 1
command -v clang-format >/dev/null || { echo "FAIL: clang-format is not installed"; exit 1; }
files=$(git ls-files '*.cpp' '*.h' | grep -v '^cmake/win32/')
unformatted=()
for file in $files; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "FAIL: not formatted (run clang-format -i on them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "$(echo "$files" | wc -w) files formatted"
