#!/usr/bin/env bash
# Sets up, builds what the game needs in the optimised preset (as scripts/run.sh does)
# and starts the demo game in the terminal with the console client, in real time, from
# a new game (the save folder Users/demo/Save is emptied first). The terminal must be
# at least 120 x 54 cells. Arguments, when given, go to the host as well (for example
# -windowtitle TITLE). JOBS sets the number of parallel build jobs (default: every
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-game.sh
cd build/release/demo/game
rm -rf Users/demo/Save
mkdir -p Users/demo/Save
exec "$host" -rez engine.rez -rez . --client console "$@"
