#!/usr/bin/env bash
# Sets up, builds what the game needs in the optimised preset (as scripts/run.sh does)
# and starts the demo game in the terminal with the console client, in real time.
# The game goes on from the last save of the profile (Users/demo/Save, the folder
# the launcher's Login plays from too).
#
#   bash scripts/play.sh [ARGS...]        the game from its last save
#   bash scripts/play.sh --new [ARGS...]  a new game: the profile's saves are moved aside
#                                         first, to Save.DATE_TIME beside them (the host's
#                                         --new-game: never while a game plays on it)
#   bash scripts/play.sh --help           this text
#
# The terminal must be at least 120 x 54 cells. ARGS go to the host (for example
# -windowtitle TITLE). JOBS sets the number of parallel build jobs (default: every
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
new=
if [ "${1:-}" = --new ]; then
    new=1
    shift
fi
source scripts/build-game.sh
cd build/release/demo/game
if [ -n "$new" ]; then
    # The host takes the profile's lock before it moves anything, says where the
    # saves went, and starts the new game.
    set -- --new-game "$@"
else
    mkdir -p Users/demo/Save
fi
exec "$host" -rez engine.rez -rez . --client console "$@"
