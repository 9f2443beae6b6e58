#!/bin/bash
# Usage: install-layout-test.sh CMAKE BUILD-DIR APP-JAVA JDK-HOME
# "cmake --install" into a fresh prefix lays out share/java/tovizaf.jar and the build's own
# pair in lib/, the Javadoc, the Maven repository, the shell with its launcher (which answers
# a line from its standard input) and the CMake package, and nothing else; the installed bridge finds the installed client library
# through $ORIGIN; App runs from the installed jar by the jar's natives, and with
# -Dtovizaf.natives=system by the installed pair.
set -uo pipefail
cmake=$1 build=$2 app=$3 jdk=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install"
    exit 1
fi
artifact=share/maven-repo/com/tesmar/tovizaf
maven=$artifact/3.1.3
# Each file of the Maven repository with the checksums Maven checks.
repository=""
for file in $artifact/maven-metadata.xml $maven/tovizaf-3.1.3-javadoc.jar $maven/tovizaf-3.1.3-sources.jar \
        $maven/tovizaf-3.1.3.jar $maven/tovizaf-3.1.3.pom; do
    repository="$repository $file $file.md5 $file.sha1"
done
expected="bin/tovizaf-shell include/tovizaf313/zafrtl.h lib/cmake/tovizaf313/tovizaf313Config.cmake
lib/cmake/tovizaf313/tovizaf313ConfigVersion.cmake lib/libtovizaf313.so lib/libzafrtw67.so share/java/tovizaf-shell.jar
share/java/tovizaf.jar $repository"
expected=$(echo $expected | tr ' ' '\n' | sort | xargs)
javadoc=share/doc/tovizaf313/javadoc
actual=$(cd "$prefix" && find . \( -type f -o -type l \) -not -path "./$javadoc/*" | sed 's|^\./||' | sort | xargs)
[ "$actual" = "$expected" ] || fail "installed [$actual], expected [$expected]"
cmp -s "$build/tovizaf.jar" "$prefix/share/java/tovizaf.jar" || fail "the installed jar is not the built one"
cmp -s "$build/tovizaf.jar" "$prefix/$maven/tovizaf-3.1.3.jar" || fail "the Maven jar is not the built one"
for file in $repository; do
    case $file in
        *.sha1) [ "$(cat "$prefix/$file")" = "$(sha1sum <"$prefix/${file%.sha1}" | cut -d' ' -f1)" ] || fail "$file is wrong" ;;
        *.md5) [ "$(cat "$prefix/$file")" = "$(md5sum <"$prefix/${file%.md5}" | cut -d' ' -f1)" ] || fail "$file is wrong" ;;
    esac
done
for page in index.html com/tesmar/tovizaf/ToviZafInterface.html com/tesmar/tovizaf/client/Database.html; do
    [ -s "$prefix/$javadoc/$page" ] || fail "no $javadoc/$page"
done
out=$(echo "3 + 4" | "$prefix/bin/tovizaf-shell" 2>&1)
[ "$out" = 7 ] || fail "the installed shell answered 3 + 4 with [$out]"
resolved=$(ldd "$prefix/lib/libtovizaf313.so" | awk '$1 == "libzafrtw67.so" { print $3 }')
[ "$resolved" = "$prefix/lib/libzafrtw67.so" ] || fail "the installed bridge finds libzafrtw67.so at [$resolved]"

mkdir "$work/app"
cp "$app" "$work/app/App.java"
classpath=$prefix/share/java/tovizaf.jar:$work/app
"$jdk/bin/javac" -cp "$classpath" -d "$work/app" "$work/app/App.java" || fail "javac"
for settings in "" "-Dtovizaf.natives=system -Djava.library.path=$prefix/lib"; do
    # shellcheck disable=SC2086
    out=$("$jdk/bin/java" -Xcheck:jni $settings -cp "$classpath" App 2>&1)
    status=$?
    if [ "$status" != 0 ] || [ "$out" != 7 ]; then
        fail "App with [$settings] exited $status and printed:"
        echo "$out"
    fi
done

[ "$failed" = 0 ] || exit 1
echo "installed: $expected and the Javadoc; the shell and App printed 7 from the jar's natives and from $prefix/lib"
