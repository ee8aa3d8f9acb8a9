#!/usr/bin/env bash
# Sets up, builds and starts TavuPSX on the bundled demo program (extra arguments go to
# the runner instead, for example: scripts/run.sh /ADVANCED).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd build/dist
if [ $# -gt 0 ]; then
  exec ./tavurun "$@"
fi
exec ./tavurun /BOOTEXE demos/tavudemo.exe
