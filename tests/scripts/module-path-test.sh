#!/bin/bash
# Usage: module-path-test.sh JAR MODULE-APP-DIR JDK-HOME [NEWER-JDK-HOME]
# tovizaf.jar on the module path is the automatic module com.tesmar.tovizaf, which its
# manifest names: a client module that requires it compiles and runs (-Xcheck:jni, no
# warning); on the class path its package has the manifest's title, version and vendor. In a JDK that warns of restricted methods
# (24 and later, when its folder is there), the run without --enable-native-access warns and
# names the option, and with it (for the module, and ALL-UNNAMED on the class path) is silent.
set -uo pipefail
jar=$1 sources=$2 jdk=$3 newer=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
expected=$'module com.tesmar.tovizaf\n7'
on_class_path=$'package tovizaf313 3.1.3 Tesmar\n7'

"$jdk/bin/javac" --module-path "$jar" -d "$work/app" "$sources/module-info.java" "$sources/tovizaf/app/ModuleApp.java" \
    || fail "javac of the client module"
out=$("$jdk/bin/java" -Xcheck:jni --module-path "$jar:$work/app" -m tovizaf.app/tovizaf.app.ModuleApp 2>&1)
[ "$out" = "$expected" ] || fail "on the module path in $jdk, printed: [$out]"
out=$("$jdk/bin/java" -Xcheck:jni -cp "$jar:$work/app" tovizaf.app.ModuleApp 2>&1)
[ "$out" = "$on_class_path" ] || fail "on the class path in $jdk, printed: [$out]"

if [ -z "$newer" ]; then
    :
elif [ ! -x "$newer/bin/java" ]; then
    echo "SKIP: no JDK at $newer, whose JVM warns of restricted methods"
else
    out=$("$newer/bin/java" --module-path "$jar:$work/app" -m tovizaf.app/tovizaf.app.ModuleApp 2>&1)
    grep -q -- "WARNING: Use --enable-native-access=com.tesmar.tovizaf" <<<"$out" \
        || fail "without --enable-native-access in $newer, no warning naming the option: [$out]"
    out=$("$newer/bin/java" --enable-native-access=com.tesmar.tovizaf --module-path "$jar:$work/app" \
        -m tovizaf.app/tovizaf.app.ModuleApp 2>&1)
    [ "$out" = "$expected" ] || fail "with --enable-native-access=com.tesmar.tovizaf in $newer, printed: [$out]"
    out=$("$newer/bin/java" --enable-native-access=ALL-UNNAMED -cp "$jar:$work/app" tovizaf.app.ModuleApp 2>&1)
    [ "$out" = "$on_class_path" ] \
        || fail "on the class path with --enable-native-access=ALL-UNNAMED in $newer, printed: [$out]"
fi

[ "$failed" = 0 ] || exit 1
echo "module com.tesmar.tovizaf from $(basename "$jar"): the client module printed 7${newer:+; the warnings of $newer as documented}"
