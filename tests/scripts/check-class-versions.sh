#!/bin/bash
# Usage: check-class-versions.sh JAR-TOOL JAR
# Every class file in the jar has the version its package is built for: the natives' classes
# (com/tesmar/tovizaf/*.class) Java 8 (major 52), the client API (com/tesmar/tovizaf/client/)
# Java 17 (major 61). A class anywhere else fails too, as nothing says which JVMs it needs.
set -euo pipefail
jar_tool=$1 jar=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$jar_tool" xf "$jar")
failed=0 natives=0 client=0
while IFS= read -r -d '' file; do
    name=${file#"$work"/}
    major=$(od -An -j6 -N2 -tu1 "$file" | awk '{ print $1 * 256 + $2 }')
    case $name in
        com/tesmar/tovizaf/client/*) expected=61 client=$((client + 1)) ;;
        com/tesmar/tovizaf/*/*) expected=none ;;
        com/tesmar/tovizaf/*) expected=52 natives=$((natives + 1)) ;;
        *) expected=none ;;
    esac
    if [ "$major" != "$expected" ]; then
        echo "FAIL: $name is class file version $major, expected $expected"
        failed=1
    fi
done < <(find "$work" -name '*.class' -print0)
[ "$natives" -gt 0 ] && [ "$client" -gt 0 ] || { echo "FAIL: $natives natives' and $client client classes"; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "$(basename "$jar"): $natives natives' classes for Java 8 (52), $client client classes for Java 17 (61)"
