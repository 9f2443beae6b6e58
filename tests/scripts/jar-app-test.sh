#!/bin/bash
# Usage: jar-app-test.sh JAR APP-JAVA JDK-HOME
# A folder holding only tovizaf.jar and App.java, which uses the natives' classes only: with
# the JDK's own tools on the PATH, "javac --release 8 -cp tovizaf.jar App.java" makes a Java 8
# class file and "java -cp tovizaf.jar:. App" prints 7, with no other setting; once more with
# -Xcheck:jni, where any JVM warning fails.
set -uo pipefail
jar=$1 app=$2 jdk=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$jar" "$work/tovizaf.jar"
cp "$app" "$work/App.java"
cd "$work" || exit 1
export PATH="$jdk/bin:$PATH"
failed=0

check() {
    local name=$1 out=$2 status=$3
    if [ "$status" != 0 ] || [ "$out" != 7 ] || grep -q WARNING <<<"$out"; then
        echo "FAIL $name: exit status $status, printed:"
        echo "$out"
        failed=1
    fi
}
out=$(javac --release 8 -cp tovizaf.jar App.java 2>&1 && java -cp tovizaf.jar:. App 2>&1)
check "javac --release 8 && java" "$out" $?
major=$(od -An -j6 -N2 -tu1 App.class | awk '{ print $1 * 256 + $2 }')
if [ "$major" != 52 ]; then
    echo "FAIL: App.class is class file version $major, not Java 8's 52"
    failed=1
fi
out=$(java -Xcheck:jni -cp tovizaf.jar:. App 2>&1)
check "java -Xcheck:jni" "$out" $?

[ "$failed" = 0 ] || exit 1
echo "App, compiled for Java 8, printed 7 in $("$jdk/bin/java" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *os.arch = //p') $jdk"
