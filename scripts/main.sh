#!/bin/bash
# The main job: builds what is missing and starts the shell on the embedded client library.
# Arguments go to the shell (see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" >&2
bash "$root/scripts/build.sh" >/dev/null
exec /usr/lib/jvm/java-17-openjdk-amd64/bin/java -Djava.library.path="$root/build/lib" \
    -cp "$root/build/tovizaf.jar:$root/build/shell/tovizaf-shell.jar" com.tesmar.tovizaf.shell.Shell "$@"
