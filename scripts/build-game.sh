#!/usr/bin/env bash
# Sourced by run.sh and play.sh from the repository's root: sets up and builds what
# the game needs in the optimised preset (the engine host lithtech, the game module
# Object.lto, the data tool dbtool and the demo game folder build/release/demo/game;
# no test programs) and sets root and host (the engine host's path). What the build
# prints goes to build/release-game.log (shown when the build fails), so that what
# the game prints stands alone. JOBS sets the number of parallel build jobs
# (default: every processor).
root=$PWD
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
