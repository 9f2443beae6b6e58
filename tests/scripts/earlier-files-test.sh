#!/bin/bash
# Database files that earlier releases made (tests/fixtures/earlier-files), opened by this
# library through the shell: each reads back as its release read it (the whole dump), takes a
# commit, and a second process reads that commit and everything else.
# Usage: earlier-files-test.sh FIXTURES LIBRARY_DIR CLASSPATH JAVA_COMMAND...
set -u
fixtures=$1 libdir=$2 classpath=$3
shift 3
java=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The shell on the copy, its lines from standard input, what it printed in $work/out; anything on
# standard error but the notice a loaded machine adds to a slow login fails.
shell() {
    "${java[@]}" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" com.tesmar.tovizaf.shell.Shell \
        --server "$work/file.zafdb" "$@" >"$work/out" 2>"$work/err"
    sed -i -E '/^\(still waiting for the login: [0-9]+ s\)$/d' "$work/err"
    if [ -s "$work/err" ]; then
        echo "FAIL standard error:"; cat "$work/err"; failures=$((failures + 1))
    fi
}

# compare NAME EXPECTED_FILE ACTUAL_FILE
compare() {
    if ! diff -u "$2" "$3" >"$work/diff"; then
        echo "FAIL $1"; head -c 4000 "$work/diff"; failures=$((failures + 1))
    fi
}

# check NAME LINES...: the fixture NAME.zafdb read by the lines of the files given, against NAME.dump
check() {
    local name=$1
    shift
    rm -f "$work"/file.zafdb*
    cp "$fixtures/$name.zafdb" "$work/file.zafdb"
    cat "$@" >"$work/lines"
    shell <"$work/lines"
    compare "$name: first open" "$fixtures/$name.dump" "$work/out"
    printf '%s\n' "Globals at: #added put: {'new'. #three. Globals at: #pair}. System commit" >"$work/commit"
    shell <"$work/commit"
    printf 'true\n' >"$work/expected"
    compare "$name: a commit after the upgrade" "$work/expected" "$work/out"
    # The second process: the same dump, one global more, and the commit's values.
    { cat "$work/lines"
      printf '%s\n' "(Globals at: #added) printString" "((Globals at: #added) at: 2) == #three" \
          "((Globals at: #added) at: 3) == (Globals at: #pair)"; } >"$work/again"
    shell <"$work/again"
    local size
    size=$(grep -n '^Globals size$' "$work/lines" | cut -d: -f1)
    { awk -v n="$size" 'NR == n { $0 = $0 + 1 } { print }' "$fixtures/$name.dump"
      printf '%s\n' "'('new' #three ((''left'' #right) (''left'' #right)))'" true true; } |
        sed "s/^'('new'/'(''new''/" >"$work/expected"
    compare "$name: another process after the commit" "$work/expected" "$work/out"
}

check before-language "$fixtures/dump-lines.txt"
check with-language "$fixtures/dump-lines.txt" "$fixtures/language-lines.txt"

[ "$failures" = 0 ] && echo "earlier files: all read back" || echo "FAIL: $failures"
exit $((failures > 0))
