#!/usr/bin/env bash
# Sets up and builds what the game needs in the optimised preset: the engine host
# lithtech, the game module Object.lto, the data tool dbtool and the demo game folder
# build/release/demo/game (no test programs; scripts/test.sh builds those). What the
# build prints goes to build/release-game.log (shown when the build fails), so that
# what the game prints stands alone. scripts/run.sh and scripts/play.sh source it,
# which also sets root (the repository) and host (the engine host's path) for them.
# JOBS sets the number of parallel build jobs (default: every processor).
#
#   bash scripts/build-game.sh           builds the game, from any folder
#   bash scripts/build-game.sh --help    this text
set -euo pipefail
sourced=
[ "${BASH_SOURCE[0]}" != "$0" ] && sourced=1
if [ -z "$sourced" ] && { [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; }; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
host=$root/build/release/platform/engine/lithtech
mkdir -p "$root/build"
build_log=$root/build/release-game.log
echo "Building the game (its log: build/release-game.log)..." >&2
if ! {
    bash scripts/setup.sh &&
        cmake --preset release -DDUSKWOLD_TESTS=OFF &&
        cmake --build --preset release -j "${JOBS:-$(nproc)}" --target lithtech Object dbtool demo
} >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    echo "The build failed; its whole log is in build/release-game.log." >&2
    exit 1
fi
if [ -z "$sourced" ]; then
    echo "The game is built: the engine host $host, the game folder $root/build/release/demo/game." >&2
fi
