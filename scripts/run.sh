#!/usr/bin/env bash
# Installs what is missing, builds Korbelt and starts it, optionally with an
# audio file to import: scripts/run.sh [recording.wav|recording.mp3]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target korbelt

# The About box reads licenses.txt from the working folder.
cd "$root"
if [ $# -gt 0 ]; then
  exec "$root/build/app/korbelt" "$(realpath -- "$1")"
else
  exec "$root/build/app/korbelt"
fi
