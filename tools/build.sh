#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info; a warning in
# the product code stops the build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRINO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"
