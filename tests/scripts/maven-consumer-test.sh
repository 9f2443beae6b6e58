#!/bin/bash
# Usage: maven-consumer-test.sh CMAKE BUILD-DIR CONSUMER-DIR JDK-HOME
# "cmake --install" into a fresh prefix; the Maven project CONSUMER-DIR against its
# share/maven-repo, built by Debian's maven offline as docs/java.md says: mvn -o package with
# the project's settings.xml (Debian's plugins from /usr/share/maven-repo, which
# scripts/setup.sh installs) and -Daether.offline.protocols=file, into an empty local
# repository. No checksum may be missing or wrong; the packaged jar then runs against the
# artifact: 3 + 4 prints 7. The repository's own layout is checked too: the POM names the
# coordinates the project asks for, the sources jar holds a source of every class, the Javadoc
# jar the pages.
set -uo pipefail
cmake=$1 build=$2 consumer=$3 jdk=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
repository=$prefix/share/maven-repo
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; exit 1; }
cp -r "$consumer" "$work/project"
command -v mvn >/dev/null || { fail "no mvn (Debian: maven)"; exit 1; }
if ! (cd "$work/project" && JAVA_HOME=$jdk mvn -o -B -s settings.xml -Daether.offline.protocols=file \
        "-Dmaven.repo.local=$work/m2" "-Dtovizaf.repository=file://$repository" package) >"$work/mvn.log" 2>&1; then
    cat "$work/mvn.log"
    fail "mvn -o package"
fi
if grep -i "checksum" "$work/mvn.log"; then
    fail "mvn warned of checksums"
fi

# The coordinates the project asks for, the release it compiles for, and where Maven finds them.
read -r group artifact version release < <(python3 - "$work/project/pom.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
pom = ET.parse(sys.argv[1]).getroot()
d = pom.find("m:dependencies/m:dependency", ns)
print(d.findtext("m:groupId", None, ns), d.findtext("m:artifactId", None, ns), d.findtext("m:version", None, ns),
      pom.findtext("m:properties/m:maven.compiler.release", None, ns))
PY
)
base=$repository/${group//.//}/$artifact/$version/$artifact-$version
for file in "$base.pom" "$base.jar" "$base-sources.jar" "$base-javadoc.jar"; do
    [ -s "$file" ] || fail "no $file"
done
[ "$failed" = 0 ] || exit 1
coordinates=$(python3 - "$base.pom" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
pom = ET.parse(sys.argv[1]).getroot()
print(*(pom.findtext("m:" + k, None, ns) for k in ("groupId", "artifactId", "version", "packaging")))
PY
)
[ "$coordinates" = "$group $artifact $version jar" ] || fail "the installed POM says [$coordinates]"
classes=$("$jdk/bin/jar" tf "$base.jar" | sed -n 's/\.class$//p' | grep -v '\$' | sort)
sources=$("$jdk/bin/jar" tf "$base-sources.jar" | sed -n 's/\.java$//p' | grep -v 'package-info' | sort)
[ "$classes" = "$sources" ] || fail "the sources jar does not hold one source per class: $(diff <(echo "$classes") <(echo "$sources") | xargs)"
"$jdk/bin/jar" tf "$base-javadoc.jar" | grep -qx 'com/tesmar/tovizaf/ToviZafInterface.html' \
    || fail "no ToviZafInterface.html in the Javadoc jar"

packaged=$work/project/target/tovizaf-consumer-1.0.jar
[ "$("$jdk/bin/javap" -v -cp "$packaged" com.example.consumer.Seven | sed -n 's/^ *major version: //p')" \
    = $((release + 44)) ] || fail "the packaged class is not compiled for release $release"
out=$("$jdk/bin/java" -Xcheck:jni -cp "$base.jar:$packaged" com.example.consumer.Seven 2>&1)
[ "$out" = 7 ] || fail "the consumer printed [$out]"

[ "$failed" = 0 ] || exit 1
echo "$group:$artifact:$version from $repository: mvn -o package built the project (release $release), which printed 7"
