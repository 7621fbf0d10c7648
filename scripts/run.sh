#!/usr/bin/env bash
# Sets up, builds the optimised preset and starts the stand-in engine host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
host=build/release/platform/engine/lithtech
if [ ! -x "$host" ]; then
    echo "Built the libraries and tools; the engine host is not part of this build yet."
    exit 0
fi
exec "$host" "$@"
