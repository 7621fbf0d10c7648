#!/usr/bin/env bash
# Sets up, builds the launcher Frontdoor with the game in the optimised preset, and
# starts it in the demo game folder (build/release/demo/game), where it finds its
# language files, pictures and profiles and, on Login, starts the engine host. It
# needs a display (an X server; DISPLAY set). JOBS sets the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release -DDUSKWOLD_TESTS=OFF
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target frontdoor_demo
exec build/release/demo/game/Frontdoor "$@"
