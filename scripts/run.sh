#!/usr/bin/env bash
# Sets up, builds what the game needs in the optimised preset (the engine host
# lithtech, the game module Object.lto, the data tool dbtool and the demo game folder
# build/release/demo/game; no test programs, scripts/test.sh builds those) and plays
# the demo's whole story in the stand-in engine host with the headless script client
# (demo/demo_script.txt: clicks, keys and the dialog's answer, as a person plays it),
# printing it as a person reads it: the story's lines, the notices, the dialog, the
# trade, the hero's health and the date when they change.
#
#   bash scripts/run.sh             the story, the same every run
#   bash scripts/run.sh --full      the same run with every message the client receives
#   bash scripts/run.sh ARGS...     the host with these arguments (for example
#                                   --client script, commands from standard input)
#   bash scripts/run.sh --help      this text
#
# It plays in a folder of its own, build/release/demo/run (a fresh copy of the game
# folder each time, so that no save of a person's game, nor the "user.txt" the
# launcher writes, is read or touched); with ARGS the saves that folder holds from
# the run before are kept. JOBS sets the number of parallel build jobs (default: every
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
view=story
if [ "${1:-}" = --full ]; then
    view=full
    shift
fi
source scripts/build-game.sh
run=$root/build/release/demo/run
kept=
if [ $# -gt 0 ] && [ -d "$run/Users" ]; then
    kept=$(mktemp -d)
    (cd "$run" && find Users -type d -name Save -prune -exec cp -r --parents {} "$kept" \;)
fi
rm -rf "$run"
cp -r "$root/build/release/demo/game" "$run"
# A game never played, of the demo's own profile: the saves of the person's game
# folder stay behind, and the profile is the one the demo names, whichever the
# launcher chose there.
find "$run/Users" -path '*/Save/*' -prune -exec rm -rf {} +
cp "$root/demo/game/user.txt" "$run/user.txt"
if [ -n "$kept" ]; then
    cp -r "$kept/." "$run/"
    rm -rf "$kept"
fi
cd "$run"
if [ $# -gt 0 ]; then
    exec "$host" -rez . "$@"
fi
# The script's step that turns Logic off and on again (a check of the engine's
# switch, which the tests read) tells a reader nothing: the story leaves it out, and
# with it the engine's "Logic: OFF" and "Logic: ON" lines.
{
    echo "view $view"
    awk '/^echo Logic off/ { skip = 1; next } skip && /^echo / { skip = 0 } !skip' \
        "$root/demo/demo_script.txt"
} | exec "$host" -rez . --client script
