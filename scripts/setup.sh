#!/bin/bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: setup.sh [extra-package...]
set -euo pipefail
packages=(cmake g++ make openjdk-17-jdk-headless googletest libgtest-dev
          g++-mingw-w64-i686 binutils-mingw-w64-i686 "$@")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
