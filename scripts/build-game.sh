#!/usr/bin/env bash
# Sourced by run.sh and play.sh from the repository's root: sets up and builds what
# the game needs in the optimised preset (the engine host lithtech, the game module
# Object.lto, the data tool dbtool and the demo game folder build/release/demo/game;
# no test programs) and sets root and host (the engine host's path). JOBS sets the
# number of parallel build jobs (default: every processor).
bash scripts/setup.sh
cmake --preset release -DDUSKWOLD_TESTS=OFF
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target lithtech Object dbtool demo
root=$PWD
host=$root/build/release/platform/engine/lithtech
