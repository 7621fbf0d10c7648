#!/usr/bin/env bash
# Sets up, builds the launcher Frontdoor with the game in the optimised preset, and
# starts it in the demo game folder (build/release/demo/game), where it finds its
# language files, pictures and profiles and, on Login, starts the engine host. It
# needs a display (an X server; DISPLAY set). JOBS sets the number of build jobs.
#
#   bash scripts/frontdoor.sh [ARGS...]   ARGS go to the launcher
#   bash scripts/frontdoor.sh --help      this text
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
bash scripts/setup.sh
cmake --preset release -DDUSKWOLD_TESTS=OFF
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target frontdoor_demo
exec build/release/demo/game/Frontdoor "$@"
