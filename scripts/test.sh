#!/bin/bash
# Runs every test: installs what is missing, builds for Linux and Windows, and runs the
# C++ and Java suites and the export-table checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/build-windows.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
cd "$root/build-windows"
ctest --output-on-failure
