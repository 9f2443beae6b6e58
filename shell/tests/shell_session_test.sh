#!/bin/bash
# Drives the shell as a person would: lines on standard input (or expressions as arguments),
# then compares what it printed on each stream, whole, and its exit status.
# Usage: shell_session_test.sh LIBRARY_DIR CLASSPATH JAVA_COMMAND...
set -u
libdir=$1 classpath=$2
shift 2
java=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR [ARGS...]; standard input from $work/in
check() {
    local name=$1 status=$2 expected_out=$3 expected_err=$4
    shift 4
    "${java[@]}" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" com.tesmar.tovizaf.shell.Shell "$@" \
        <"$work/in" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" != "$status" ]; then
        echo "FAIL $name: exit status $got, expected $status"; failures=$((failures + 1))
    fi
    if ! diff -u <(printf '%s' "$expected_out") "$work/out" >"$work/diff"; then
        echo "FAIL $name: standard output"; cat "$work/diff"; failures=$((failures + 1))
    fi
    # A loaded machine may take more than a second to log in or to answer: a notice of a wait
    # counts only where one is expected, and there only the first (1 s; 6 s, 11 s, ... follow
    # only on a slow machine).
    case $expected_err in
        *"(still waiting for "*) sed -i -E '/^\(still waiting for the (login|result): ([2-9]|[0-9]{2,}) s\)$/d' "$work/err" ;;
        *) sed -i -E '/^\(still waiting for the (login|result): [0-9]+ s\)$/d' "$work/err" ;;
    esac
    if ! diff -u <(printf '%s' "$expected_err") "$work/err" >"$work/diff"; then
        echo "FAIL $name: standard error"; cat "$work/diff"; failures=$((failures + 1))
    fi
}

cat >"$work/in" <<'LINES'
3 + 4
'abc' , 'def'
2.5 * 2
$a
nil
true

x := 6 * 7
x + 1
(1/0) + 1
:continue 42
Array new: 3
Object new
3 class
#name
'it''s'
9223372036854775807
LINES
check "a session" 0 "7
'abcdef'
5.0
\$a
nil
true
42
43
43
an Array of 3: nil, nil, nil
an Object
SmallInteger
#name
'it''s'
9223372036854775807
" "error 4032: division by zero: 1 / 0
"

cat >"$work/in" <<'LINES'
'abc' at: 1
(1/0) printString
:continue
:continue
zork + 1
:continue 2
(2/0) * 10
:continue 3 + 4
1/0
:fail it broke
:bogus
3 foo
LINES
check "errors and continuing; the last line fails" 1 "\$a
'nil'
3
70
" "error 4032: division by zero: 1 / 0
no suspended process to continue
error 4035: undefined variable: zork
error 4032: division by zero: 2 / 0
error 4032: division by zero: 1 / 0
error 2372: it broke
unknown command :bogus (:help lists them)
error 4031: message not understood: SmallInteger does not understand #foo
"

cat >"$work/in" <<'LINES'
x := Array new: 3
:atput x 2 'two'
:atput x 4 x
:at x
:at x 3 5
:named Array 1 2
:changed
:changed
:atput x 6 1
:namedput x 1 3
LINES
check "ranges of references and changed objects; the last line fails" 1 "an Array of 3: nil, nil, nil
stored 'two' at 2 of x
stored an Array of 3 at 4 of x
1: nil
2: 'two'
3: nil
4: an Array of 4: nil, 'two', nil, (an Array of 4)
3: nil
4: an Array of 4: nil, 'two', nil, (an Array of 4)
1: 'Array'
2: Collection
'two'
an Array of 4: nil, 'two', nil, (an Array of 4)
no changed objects
" ":atput x 6 1: INDEX must be 1 to 5: x has 4 indexed elements
:namedput x 1 3: x has 0 named slots, so there is no INDEX to store at
"

# What a person reads: collections with their first elements, control characters escaped,
# empty ranges said so, refusals naming the command as typed, and the words that end the shell.
cat >"$work/in" <<'LINES'
0 asCharacter
s := String new: 3. s at: 2 put: 27 asCharacter. s
Array new: 0
{1. 'two'. #three. $c. 2.5. nil. true. Object new. {1. 2}. 10}
#'two words'
#at:put:
x := Array new: 3
:at x 5
:at x 2 0
:namedput x 0 1
:at x 0
:at x 2 many
:at 'abc'
:at 3
:at zork
:atput Array 1 3
:named x
:atput x
exit
3 + 4
LINES
check "what a person reads; exit ends the shell" 1 "\$\\x00
' \\x1B '
an empty Array
an Array of 10: 1, 'two', #three, \$c, 2.5, nil, true, an Object, and 2 more
#'two words'
#at:put:
an Array of 3: nil, nil, nil
no indexed elements from 5 on (x has 3)
no indexed elements: COUNT is 0 (x has 3)
no named elements from 1 on (x has 0)
" ":namedput x 0 1: INDEX must be a whole number of 1 or more, not 0
:at x 0: START must be a whole number of 1 or more, not 0
:at x 2 many: COUNT must be a whole number of 0 or more, not many
:at 'abc': 'abc' is a String of 3, which holds bytes, not references
:at 3: 3 is a SmallInteger, which has no elements
:at zork: error 4035: undefined variable: zork
:atput Array 1 3: error 4026: object cannot be changed: ZafWriteOops: 1189 is a fixed object of the store
usage: :atput NAME INDEX VALUE
"

for word in quit '\q' :quit; do
    printf '%s\n' "1 + 1" "$word" "3 + 4" >"$work/in"
    check "$word ends the shell" 0 "2
" ""
done

: >"$work/in"
check "expressions as arguments" 0 "7
'ab'
" "" "3 + 4" "'a' , 'b'"

# Results that take 200 polls: about 2 s at the client API's pace of a hundred polls a second.
# The login's own start-up runs a statement: it waits as long, and says so.
ZAF_STANDIN_POLLS_UNTIL_READY=200 check "a slow result" 0 "7
" "(still waiting for the login: 1 s)
(still waiting for the result: 1 s)
" "3 + 4"

# A line is evaluated as typed: a backslash is a character, and so is a trailing blank (in a
# command's VALUE too); a number word may have blanks after it.
printf '%s\n' '-7 \\ 2' "'a\\b' size" '$ ' '  $ printString' 'x := Array new: 2' ':atput x 1 $ ' ':at x 1 1 ' \
    '1/0' ':continue $ ' >"$work/in"
check "lines as typed" 0 "1
3
\$ 
'\$ '
an Array of 2: nil, nil
stored \$  at 1 of x
1: \$ 
\$ 
" "error 4032: division by zero: 1 / 0
"

check "a wrong password" 2 "" "cannot start: error 4010: login failed: unknown user or wrong password: zafuser
" --password wrong "3 + 4"
ZAF_STANDIN_ACCOUNTS="ada:secret" check "another account" 0 "true
" "" --user ada --password secret "3 < 4"

# A count far past the end reads what exists (it once made an array of that count first).
check "a range far past the end" 0 "an Array of 3: nil, nil, nil
2: nil
3: nil
" "" "x := Array new: 3" ":at x 2 2147483647"

# A database file: what one run committed before it quit, the next run finds; what it left
# uncommitted is gone.
printf 'Globals at: #visits put: 1\nSystem commit\nGlobals at: #unsaved put: 2\n:quit\n' >"$work/in"
check "a first run on a database file" 0 "1
true
2
" "" --server "$work/shop.zafdb"
printf 'visits\nGlobals includesKey: #unsaved\n' >"$work/in"
check "a second run on that file" 0 "1
false
" "" --server "$work/shop.zafdb"

# The usage text (--help, and :help in a session) names each command with its description in
# one column: the column where each line's description starts, after two blanks or more.
printf ':help\n' >"$work/in"
# The session logs in first, which a loaded machine may say it still waits for.
"${java[@]}" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" com.tesmar.tovizaf.shell.Shell \
    <"$work/in" 2>&1 | sed -E '/^\(still waiting for the login: [0-9]+ s\)$/d' >"$work/help"
"${java[@]}" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" com.tesmar.tovizaf.shell.Shell --help \
    <"$work/in" >"$work/usage" 2>&1
columns=$(grep '^  :' "$work/usage" | awk '{ match($0, /[^ ]  +[^ ]/); print RSTART + RLENGTH - 1 }' | sort -u)
if ! grep -q '^  :help  ' "$work/usage" || [ "$(printf '%s\n' "$columns" | wc -l)" != 1 ]; then
    echo "FAIL the usage text's descriptions start in the columns $(echo $columns):"; cat "$work/usage"
    failures=$((failures + 1))
fi
if ! cmp -s "$work/help" "$work/usage"; then
    echo "FAIL :help and --help print different texts"; diff -u "$work/usage" "$work/help"
    failures=$((failures + 1))
fi

if [ "$failures" != 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all shell sessions passed"
