#!/bin/bash
# Installs the Debian packages a command needs, when any is missing:
#   bash scripts/setup.sh shell   what scripts/main.sh builds and runs: the two libraries, the
#                                 Java side and the shell
#   bash scripts/setup.sh all     also what every test leg and the benchmark need (the default)
# Each need has one list below; "all" installs every list.
set -euo pipefail
need=${1:-all}
# The shell: CMake with Ninja, a compiler, JDK 17, SQLite for the database files, JLine for
# its line editing.
shell=(cmake ninja-build g++ openjdk-17-jdk-headless libsqlite3-dev libjline3-java)
# The linux-64 tree's suites and checks: GoogleTest, JUnit 5, clang-format and git for the
# format check, python3 for the terminal tests and the tests' foreign SQLite files, maven (and
# make, the consumer project's generator) for the installed package's consumers, with the Maven
# plugins Debian ships apart (compiler, resources, jar, surefire, install) for the project built
# offline against the installed prefix.
tests=(googletest libgtest-dev junit5 clang-format git python3 maven make
       libmaven-compiler-plugin-java libmaven-resources-plugin-java libmaven-jar-plugin-java libsurefire-java
       libmaven-install-plugin-java)
# The 32-bit Linux natives and leg: multilib, the i386 JDK, SQLite for both word sizes.
linux32=(g++-multilib openjdk-17-jdk-headless:i386 libsqlite3-dev:i386)
# The Windows natives and leg: the mingw cross compiler, wine to load the DLLs.
windows=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)
# The benchmark's table against sqlite-jdbc, and Lua 5.4 for the language's (bench/language).
bench=(libxerial-sqlite-jdbc-java lua5.4)
case $need in
    shell) packages=("${shell[@]}") ;;
    all) packages=("${shell[@]}" "${tests[@]}" "${linux32[@]}" "${windows[@]}" "${bench[@]}") ;;
    *) echo "usage: setup.sh [shell|all]" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# npm fetches SQLite's source for the Windows build; any npm will do (Node.js's own packages
# carry one that Debian's npm would conflict with).
[ "$need" = shell ] || command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [[ " ${missing[*]}" == *:i386* ]]; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    # Both JDKs must be of one version: the i386 one pulls the amd64 one along.
    missing+=(openjdk-17-jdk-headless)
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
