#!/usr/bin/env bash
# scripts/play.sh --new on a copy of the demo game folder with saves in it (the
# unnamed slot with its backup, a named slot): play.sh as it stands, beside a
# stand-in of scripts/build-game.sh that builds nothing and names the engine host
# given, so that play.sh starts the real host in the copy (its console swapped for
# the script client by a later --client, which the host honours).
#
#   bash scripts/tests/play_new_test.sh LITHTECH GAME_DIR   the test, with the engine
#                                                           host and the demo game folder
#   bash scripts/tests/play_new_test.sh --help              this text
#
# While a game runs on the profile, --new ends with status 1, says that the profile
# is in play, and leaves every file of the profile as it was. With none running, it
# starts a new game and says where the saves went: a folder beside "Save" whose
# files are the saves' as they were. A second --new moves the new game's saves to
# another folder and leaves the first one alone.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
if [ $# -ne 2 ]; then
    echo "usage: bash scripts/tests/play_new_test.sh LITHTECH GAME_DIR (--help tells more)" >&2
    exit 2
fi
lithtech=$(realpath "$1")
game=$(realpath "$2")
source_root=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
running=
cleanup() {
    if [ -n "$running" ]; then kill "$running" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for file in "$work"/*.err; do
        [ -f "$file" ] && { echo "---- $(basename "$file"):"; cat "$file"; }
    done
    exit 1
}

# The tree play.sh runs in.
root=$work/tree
mkdir -p "$root/scripts" "$root/build/release/demo"
cp "$source_root/scripts/play.sh" "$root/scripts/play.sh"
printf 'root=$PWD\nhost=%q\n' "$lithtech" >"$root/scripts/build-game.sh"
cp -r "$game" "$root/build/release/demo/game"
folder=$root/build/release/demo/game
profile=$folder/Users/demo
rm -rf "$profile/Save" && mkdir -p "$profile/Save"

# Every file under the folder (but a profile's lock), with its bytes' sum.
sums() {
    (cd "$1" && find . -path ./profile.lock -prune -o -type f -print0 | sort -z |
        xargs -0 -r md5sum)
}
# The host in the game copy with the script client; the script on standard input.
host() { (cd "$folder" && "$lithtech" -rez engine.rez -rez . --client script "$@"); }

printf 'frames 40\ncmd savegame\nframes 5\ncmd savegame\ncmd savegame s1\nquit\n' |
    host >/dev/null 2>"$work/saves.err" || fail "the saves to start from were not made"
for file in Save/save.hxs Save/save.hxs.bkp Save/s1/save.hxs; do
    [ -f "$profile/$file" ] || fail "no $file to start from"
done

# A game that runs on the profile: its first frames, then it waits for its script.
mkfifo "$work/script"
host --frames 40 <"$work/script" >"$work/running.out" 2>"$work/running.err" &
running=$!
exec 3>"$work/script"
echo 'echo ready' >&3
deadline=$((SECONDS + 120))
until grep -q '^echo ready' "$work/running.out"; do
    ((SECONDS < deadline)) || fail "the running game did not take its script"
    kill -0 "$running" 2>/dev/null || fail "the running game ended"
    sleep 0.2
done
flock -n -s "$profile/profile.lock" true && fail "the running game does not hold the profile"
before=$(sums "$profile")

status=0
bash "$root/scripts/play.sh" --new --client script </dev/null >/dev/null 2>"$work/in_play.err" ||
    status=$?
[ "$status" = 1 ] || fail "play.sh --new ended with $status beside a running game, not 1"
grep -q "no new game: the profile 'Users/demo' is in play" "$work/in_play.err" ||
    fail "play.sh --new did not say that the profile is in play"
[ "$(sums "$profile")" = "$before" ] || fail "play.sh --new beside a running game changed the saves"
ls -d "$profile"/Save.* >/dev/null 2>&1 && fail "play.sh --new beside a running game moved Save"

exec 3>&-
wait "$running" || fail "the running game failed"
running=
before=$(sums "$profile/Save")

# No game running: a new one, and the saves in the folder the line names.
bash "$root/scripts/play.sh" --new --frames 40 --client script </dev/null >/dev/null \
    2>"$work/new.err" || fail "play.sh --new failed with no game running"
line=$(grep -E "^lithtech: a new game on 'Users/demo': its saves before it are in " \
    "$work/new.err") || fail "play.sh --new did not say where the saves went"
aside=${line##* are in }
case "$aside" in
Users/demo/Save.[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]_[0-9][0-9]-[0-9][0-9]-[0-9][0-9]) ;;
*) fail "the saves went to '$aside', not to a folder beside Save named by the time" ;;
esac
[ "$(sums "$folder/$aside")" = "$before" ] || fail "$aside does not hold the saves as they were"
[ -f "$profile/Save/save.hxs" ] || fail "the new game made no save in Save"
[ -e "$profile/Save/s1" ] || [ -e "$profile/Save/save.hxs.bkp" ] &&
    fail "Save holds more than the new game's first save"
moved=$(sums "$folder/$aside")

# Another new game at once: the saves of the one before go to a folder of their own.
bash "$root/scripts/play.sh" --new --client script </dev/null >/dev/null 2>"$work/again.err" ||
    fail "the second play.sh --new failed"
second=$(sed -n 's/^lithtech: a new game on .*: its saves before it are in //p' "$work/again.err")
[ -n "$second" ] && [ "$second" != "$aside" ] && [ -d "$folder/$second" ] ||
    fail "the second new game's saves are not in a folder of their own ('$second')"
[ "$(sums "$folder/$aside")" = "$moved" ] ||
    fail "the second new game changed $aside"
echo "PASS"
