#!/usr/bin/env bash
# Sets up, builds what the game needs in the optimised preset (the engine host
# lithtech, the game module Object.lto, the data tool dbtool and the demo game folder
# build/release/demo/game; no test programs, scripts/test.sh builds those) and starts
# the demo game in the stand-in engine host with the headless script client, which
# plays demo/demo_script.txt and prints what it receives: the demo's whole story,
# from a new game each time (the save folder Users/demo/Save is emptied first, so
# that every run tells the same story). Arguments, when given, go to the host
# instead of the script client (still in the game folder, saves kept). JOBS sets
# the number of parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-game.sh
cd build/release/demo/game
if [ $# -gt 0 ]; then
    exec "$host" -rez . "$@"
fi
rm -rf Users/demo/Save
mkdir -p Users/demo/Save
exec "$host" -rez . --client script < "$root/demo/demo_script.txt"
