#!/bin/bash
# Installs the Debian packages the build and the test legs need, when any is missing: the
# 64-bit toolchain (CMake with Ninja, which the presets use) and JDK, the mingw cross compiler,
# the i386 JDK with multilib for the 32-bit leg, wine for loading the DLL, JLine for the shell's
# line editing, python3 for its terminal tests and for the tests' foreign SQLite files, maven and
# the Maven plugins Debian ships apart (compiler, resources, jar, surefire, install) for the
# test of a Maven project built offline against an installed prefix, SQLite for the database files (both
# word sizes), sqlite-jdbc for the benchmark's table against it, and npm, which fetches SQLite's source for the Windows build.
set -euo pipefail
packages=(cmake ninja-build g++ make clang-format git openjdk-17-jdk-headless googletest libgtest-dev junit5 libjline3-java python3
          g++-mingw-w64-i686 binutils-mingw-w64-i686
          g++-multilib openjdk-17-jdk-headless:i386 wine wine32:i386 maven
          libmaven-compiler-plugin-java libmaven-resources-plugin-java libmaven-jar-plugin-java libsurefire-java
          libmaven-install-plugin-java libsqlite3-dev libsqlite3-dev:i386 libxerial-sqlite-jdbc-java)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Any npm will do (Node.js's own packages carry one that Debian's npm would conflict with).
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
# Both JDKs must be of one version: the i386 one pulls the amd64 one along.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" openjdk-17-jdk-headless >/dev/null
