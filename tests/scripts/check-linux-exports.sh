#!/bin/bash
# Usage: check-linux-exports.sh LIBRARY EXPECTED-NATIVES
# The library's dynamic symbol table must define exactly the JNI names of the natives.
set -euo pipefail
library=$1
expected=$(sed 's/^_\([^ ]*\) .*/Java_com_tesmar_tovizaf_ToviZafInterface__1\1/' "$2" | sed 's/__1_/__1_/' | sort)
actual=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | sort)
if [ "$expected" != "$actual" ]; then
    echo "FAIL: exported symbols differ from the natives"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "exports: $(echo "$actual" | wc -l) natives, nothing else"
