#!/usr/bin/env bash
# Sets up, builds the optimised preset and starts the demo game
# (build/release/demo/game) in the stand-in engine host with the headless script
# client, which plays demo/demo_script.txt and prints what it receives. Arguments,
# when given, go to the host instead of the script client (still in the game folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
root=$PWD
host=$root/build/release/platform/engine/lithtech
cd build/release/demo/game
if [ $# -gt 0 ]; then
    exec "$host" -rez . "$@"
fi
exec "$host" -rez . --client script < "$root/demo/demo_script.txt"
