#!/usr/bin/env bash
# The console client as a person plays it, driven through tmux: a copy of the demo
# game folder, the engine host started as play.sh starts it in a detached tmux
# session of 121 x 54 cells, the screen read with capture-pane (text, and with -e its
# colours), keys sent with send-keys.
#
#   bash platform/client/tests/console_tmux_test.sh LITHTECH GAME_DIR CASE   one case
#   bash platform/client/tests/console_tmux_test.sh --help                   this text
#
# CASE: "pages" (the game page with its menu bar and colours, a character's name
# clicked through the keyboard cursor and the focus line following it, the words
# of the props and of a way on it, a second click that does nothing said, the page
# put back in its rows by Ctrl-L after lines written past the console scrolled the
# terminal, a click on the menu bar's "inventory" page, a mouse click on its
# "journal", the help, a resize below 120 x 54 and back, q with its question, the
# terminal restored),
# "interrupt" (Ctrl-C ends the console with the terminal restored), "crash" (so
# does a SIGSEGV) or "story" (the demo's story played by the keyboard cursor and
# keys in real time, the hero going only where they send him: Hobb and his
# errand, his dialog answered by its key, the gate clicked twice into Whisperwood;
# the fight's start played headless in a new game, and from its save the end of
# the fight with the attack stance held, the stance let go and the
# wolfsbane taken, the way home by the action bar, the pay in the pack and the
# journal, the belt's draught drunk, two quick saves each confirmed, the pay spent
# and the wolfsbane sold at Hobb's shop, every line of the story shown on the
# status line, then quit, started again in the same folder where the quit's
# save goes on, and the quick save loaded: the hero home, paid and with the
# wolfsbane again), "dialogsave" (Hobb's dialog open at the quit's save and at a
# quick save: shown again after the start that goes on from the first and after
# the quick load, and answered once), "shop" (Hobb's shop opened by the action bar's Trade, a purchase refused,
# a sale, the box closed by the Trade slot and by Esc, a way's Goto with the shop
# open, which closes it and goes), "wear" (the worn blade sold is only taken off,
# worn again by t in the shop, taken off again and worn again by t from the
# inventory page; in Whisperwood the sword's strike and the wolf's death), "leave"
# (a quick save before the first screen and one later, each confirmed; with Hobb's
# dialog hidden the mill's Goto held back once with a word, the dialog shown again
# (the second click on the mill held back too),
# the same key twice into the mill), "newgame" (the line of where a new game moved
# the saves held until a key), "failedsave" (the save at
# the quit refused: its notice until a key, status 1, the save before kept) or "tome"
# (the game's menu on Esc with its choices and the date line, its help and credits pages, the quest log
# on l, a load chosen from the menu, the hero sent into Whisperwood; then, in a new
# game played headless, left to the wolf until he is near death, and the console
# from that save: his death told with the key that goes on, and the dead hero's
# menu, whose first choice brings him home).
#
# Each check waits for what the screen shows, not for a time: a wait's limit
# ($patience seconds, generous so that a busy machine does not fail a test) only
# ends a test that is stuck. Where the game would take long in real time (the hero's
# death in the tome case), that part is played headless first, as fast as the
# machine runs it, and the console goes on from its save. A check that cannot run
# (a number that cannot be read off the screen) fails the test. Each check says what
# it waited for; a failure prints the pane as it was.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
if [ $# -ne 3 ]; then
    echo "usage: bash platform/client/tests/console_tmux_test.sh LITHTECH GAME_DIR CASE" \
        "(--help tells more)" >&2
    exit 2
fi
lithtech=$(realpath "$1")
game=$(realpath "$2")
case_name=$3
# The longest any one wait may take before the test is taken to be stuck.
patience=120

work=$(mktemp -d)
socket="console_test_$$"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
watcher=
cleanup() {
    if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g default-terminal tmux-256color\nset -g remain-on-exit on\n' >"$work/tmux.conf"
cp -r "$game" "$work/game"
rm -rf "$work/game/Users/demo/Save" && mkdir -p "$work/game/Users/demo/Save"

# The host in the session (its process id in $work/pid); once it ends, its exit
# status and the terminal's modes. The paths are quoted for the shell with %q, so
# that any character in them stays as it is.
q_work=$(printf %q "$work")
# The newgame case starts a new game, as play.sh --new does.
new_game=
[ "$case_name" = newgame ] && new_game=--new-game
q_lithtech=$(printf %q "$lithtech")
cat >"$work/play.sh" <<EOF
cd $q_work/game || exit 1
sh -c 'echo \$\$ >"\$0"; exec "\$@"' $q_work/pid $q_lithtech -rez engine.rez -rez . $new_game --client console 2>$q_work/stderr
echo EXIT=\$?
stty -a
sleep 600
EOF
# Starts the host in the session "play" (again, in the same game folder, once the
# one before ended).
start_host() {
    tmux_ kill-session -t play 2>/dev/null || true
    rm -f "$work/pid"
    tmux_ new-session -d -x 121 -y 54 -s play "bash $q_work/play.sh"
}
start_host

pane() { tmux_ capture-pane -p -t play "$@"; }
fail() {
    echo "FAIL: $*"
    echo "---- the pane:"
    pane || true
    echo "---- the host's standard error:"
    cat "$work/stderr" 2>/dev/null || true
    if [ -f "$work/headless.err" ]; then
        echo "---- the headless game's last lines and its standard error:"
        tail -n 20 "$work/headless.out" 2>/dev/null || true
        cat "$work/headless.err"
    fi
    exit 1
}
# Waits until the pane's text matches the extended regular expression.
wait_for() {
    local pattern=$1 what=$2 seconds=${3:-$patience}
    local deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)); do
        local text
        text=$(pane)
        if grep -Eq -- "$pattern" <<<"$text"; then return 0; fi
        if grep -q '^EXIT=' <<<"$text"; then fail "the host ended while waiting for $what"; fi
        sleep 0.2
    done
    fail "waited ${seconds}s for $what"
}
# Presses the key every interval seconds until the pane's text matches the
# extended regular expression.
press_until() {
    local pattern=$1 what=$2 seconds=$3 key=$4 interval=$5
    local deadline=$((SECONDS + seconds))
    until pane | grep -Eq -- "$pattern"; do
        ((SECONDS < deadline)) || fail "waited ${seconds}s for $what"
        if pane | grep -q '^EXIT='; then fail "the host ended while waiting for $what"; fi
        tmux_ send-keys -t play "$key"
        sleep "$interval"
    done
}
# Waits until the shell condition holds.
wait_until() {
    local condition=$1 what=$2
    local deadline=$((SECONDS + patience))
    until eval "$condition"; do
        ((SECONDS < deadline)) || fail "waited ${patience}s for $what"
        if pane | grep -q '^EXIT='; then fail "the host ended while waiting for $what"; fi
        sleep 0.2
    done
}
# The pane's line (0-based row) as text.
row() { pane | sed -n "$(($1 + 1))p"; }
# Moves the keyboard cursor from where the hint line says it is to (column, row)
# and presses Enter there.
click() {
    local column=$1 line=$2 at x y
    at=$(row 53 | grep -Eo 'cell [0-9]+,[0-9]+' | head -1)
    [ -n "$at" ] || fail "no cursor on the hint line"
    x=${at#cell }
    y=${x#*,}
    x=${x%,*}
    move() {
        local n=$1 key=$2
        if ((n > 0)); then tmux_ send-keys -t play -N "$n" "$key"; fi
    }
    if ((column > x)); then move $((column - x)) Right; else move $((x - column)) Left; fi
    if ((line > y)); then move $((line - y)) Down; else move $((y - line)) Up; fi
    wait_for "cell $column,$line " "the cursor at $column,$line"
    tmux_ send-keys -t play Enter
}
# Clicks the first cell of a word shown on a row.
click_word() {
    local word=$1 line=$2 text prefix
    text=$(row "$line")
    prefix=${text%%"$word"*}
    [ "$prefix" != "$text" ] || fail "no '$word' on row $line"
    click "${#prefix}" "$line"
}
# A mouse click on the first cell of a word shown on a row, as the terminal reports
# it to the program (the X10 form: ESC [ M, then the button, the column and the row,
# each as a character 32 + 1 + its value): the press, and once the console took it
# (the cursor stands on the cell) the release alone, as a hand's click comes.
mouse_click_word() {
    local word=$1 line=$2 text prefix x y
    text=$(row "$line")
    prefix=${text%%"$word"*}
    [ "$prefix" != "$text" ] || fail "no '$word' on row $line"
    printf -v x '\\x%02x' $((33 + ${#prefix}))
    printf -v y '\\x%02x' $((33 + line))
    tmux_ send-keys -t play -l "$(printf "\e[M $x$y")"
    wait_for "cell ${#prefix},$line " "the cursor on the pressed cell"
    tmux_ send-keys -t play -l "$(printf "\e[M#$x$y")"
    # The game goes on after the release without another key: the host keeps
    # running its frames (its processor time grows).
    local before
    before=$(cpu_ticks)
    wait_until '(( $(cpu_ticks) > before + 1 ))' "the game running after the release"
}
# The host's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$(cat "$work/pid")/stat"; }
# Clicks a name that begins a row of the page (the first such row), as the game
# page lists characters, props, items and ways.
click_name() {
    local line
    line=$(pane | grep -n -m1 -- "^$1" | cut -d: -f1 || true)
    [ -n "$line" ] || fail "no row begins with '$1'"
    click_word "$1" $((line - 1))
}
# Clicks a name wherever the page shows it first (a list's later columns).
click_shown() {
    local line
    line=$(pane | grep -n -m1 -F -- "$1" | cut -d: -f1 || true)
    [ -n "$line" ] || fail "no '$1' on the page"
    click_word "$1" $((line - 1))
}
# A key and what it leads to on the pane (a shop box's key and its note...).
key_for() {
    tmux_ send-keys -t play "$1"
    wait_for "$2" "$3"
}
# Waits until the shop box is gone.
shop_closed() { wait_until '! pane | grep -q "Your pack:"' "$1"; }
# Hobb's errand dialog, which opens as the game starts: its one answer (key 1), then
# his thanks, closed by Enter.
answer_hobb() {
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog with its answer"
    tmux_ send-keys -t play 1
    wait_for '│ Hobb: Good lad\. ' "Hobb's thanks in the dialog"
    tmux_ send-keys -t play Enter
    wait_until '! pane | grep -q "Good lad"' "the dialog closed"
}
# The escape sequences of the colours of a row (capture-pane -e).
colours() { pane -e | sed -n "$(($1 + 1))p"; }
# The host ended with the status (an extended regular expression) and left the
# terminal's modes as they were.
restored() {
    wait_for "^EXIT=($1)\$" "the host's end with status $1"
    pane | grep -Eq '(^| )icanon( |$)' || fail "the terminal was left without icanon"
    pane | grep -Eq '(^| )echo( |$)' || fail "the terminal was left without echo"
}
# q, y: the console asks the game to save and ends once it has.
quit_game() {
    tmux_ send-keys -t play q
    wait_for 'Quit the game\?' "the question"
    tmux_ send-keys -t play y
    restored 0
}
# Quit (q, y), and the host started again in the same game folder, where the quit's
# save goes on: its game page.
start_again() {
    quit_game
    start_host
    wait_for '^examine  inventory  sheet  journal  game' "the game page after the start again"
}
# A quick save (F5), once the slot "quick" holds it.
quick_save() {
    tmux_ send-keys -t play F5
    wait_until '[ -f "$work/game/Users/demo/Save/quick/save.sum" ]' "the slot quick written"
}
# What takes minutes in real time is played headless: a new game in the game folder
# (the host's --new-game moves the saves before it aside) with the script client
# (platform/client/README.md) in the background, as fast as the machine runs it.
# headless_start plays its opening: Hobb's errand taken, his dialog answered through
# its panel, the gate clicked on the console's screen and its Goto taken from the
# action bar into Whisperwood, where the wolf goes for the hero. headless_play sends
# the script lines of its standard input and reads what the game prints until they
# are done (the story view; the last health line's value in $health; a line the
# client refuses fails the test); headless_end saves the game and ends it. What the
# game printed is in $work/headless.out.
headless_start() {
    coproc headless {
        cd "$work/game" &&
            exec "$lithtech" -rez engine.rez -rez . --new-game --client script 2>"$work/headless.err"
    }
    headless_pid=$headless_PID
    exec {to_host}>&"${headless[1]}" {from_host}<&"${headless[0]}"
    health=100
    headless_play <<'SCRIPT'
view story
wait 400 "errand begun"
panel 21 UDialog
cmd dlgans 0
panel 22 UDialog
cmd vizzart_on
cmd sendblit
clicktext "Gate to Whisperwood"
wait 40 "[\"Goto\""
key 10
key 10 0
wait 400 "Whisperwood: the trees close in"
SCRIPT
}
headless_play() {
    local line
    { cat && echo 'echo done'; } >&"$to_host"
    while read -r -t "$patience" line <&"$from_host"; do
        echo "$line" >>"$work/headless.out"
        case $line in
        'error '*) fail "the headless game refused a line: $line" ;;
        'health '*) health=${line#health } ;;
        '# done') return 0 ;;
        esac
        [[ $health =~ ^[0-9]+$ ]] || fail "no health in the headless line '$line'"
    done
    fail "the headless game stopped answering"
}
headless_end() {
    printf 'cmd savegame\nquit\n' >&"$to_host"
    exec {to_host}>&-
    cat <&"$from_host" >>"$work/headless.out"
    exec {from_host}<&-
    wait "$headless_pid" || fail "the headless game ended with status $? (its save failed?)"
}

# Every line the status line shows, kept in order in $work/notices while the host
# runs by a look at the pane every tenth of a second: the lines that come together
# show there in turn, each long enough for a look (shown_all checks a list of them).
start_watcher() {
    (
        last=
        while sleep 0.1; do
            line=$(pane | sed -n 53p | sed -E 's/ {2,}health .*//')
            if [ -n "$line" ] && [ "$line" != "$last" ]; then
                echo "$line" >>"$work/notices"
                last=$line
            fi
        done
    ) &
    watcher=$!
}
stop_watcher() {
    kill "$watcher"
    watcher=
}
noticed() { grep -Eq -- "$1" "$work/notices" 2>/dev/null; }
# Every line given was shown on the status line (as a whole line, the watcher saw).
shown_all() {
    local line missing=
    for line in "$@"; do
        grep -Fxq -- "$line" "$work/notices" 2>/dev/null || missing+="'$line' "
    done
    [ -z "$missing" ] || fail "never shown on the status line: $missing(shown: $(paste -sd'|' "$work/notices"))"
}
# Waits until the status line has shown a line matching the pattern.
wait_noticed() {
    local deadline=$((SECONDS + patience))
    until noticed "$1"; do
        ((SECONDS < deadline)) || fail "waited ${patience}s for $2 (shown: $(paste -sd'|' "$work/notices"))"
        if pane | grep -q '^EXIT='; then fail "the host ended while waiting for $2"; fi
        sleep 0.2
    done
}

# The last quick save's confirmation the status line showed.
last_save() { grep -E '^the game is saved in the slot quick at ' "$work/notices" | tail -1; }
# Another quick save (F5) a few seconds after the last: it has a confirmation of its
# own, with its own time.
save_again() {
    local before
    before=$(last_save)
    sleep 2
    tmux_ send-keys -t play F5
    wait_until '[ "$(last_save)" != "$before" ]' "the new save's own confirmation"
}

# The leave case's first quick save goes before the game's first screen.
if [ "$case_name" = leave ]; then
    start_watcher
    tmux_ send-keys -t play F5
fi

# The game page: the menu bar on row 51 with its pages, the status line, the hint.
wait_for '^examine  inventory  sheet  journal  game' "the game page's menu bar"
wait_for 'cell 0,0 ' "the hint line"
# Colours: the menu's entries (colour 3) on the bar's window colour 1, white text on
# blue with the hues of the palette (a blue background, some bright text).
colours 51 | grep -q $'\e\\[[0-9;]*44m\\|\e\\[[0-9;]*48;5;4m' || fail "the menu bar has no blue background"
colours 51 | grep -q $'\e\\[[0-9;]*9[0-7]m\\|\e\\[[0-9;]*38;5;1[0-5]m' || fail "the menu bar has no bright text"

case "$case_name" in
pages)
    # A character's name on the game page, clicked through the keyboard cursor, is
    # the hero's focus: the focus line names it; another name changes it.
    wait_for '^Hobb, ' "Hobb on the game page"
    row 49 | grep -q '^Hobb:' && fail "Hobb is the focus before the click"
    click_name Hobb
    wait_for '^Hobb:' "Hobb on the focus line"
    click_name Edrith
    wait_for '^Edrith:' "Edrith on the focus line"
    # Every prop and way has its words on the focus line: a way has none of its own
    # in the game, so the console says what it is.
    click_shown 'Well bucket'
    wait_for '^Well bucket: A wooden bucket on a rope' "the bucket's description"
    click_shown 'Mill door'
    wait_for '^Mill door: The mill.s oak door' "the door's description"
    # A second click on it does nothing, and says so.
    click_shown 'Mill door'
    wait_for '^Mill door: a second click does nothing here' "the word of the second click"
    # Hobb's dialog shows over the page: its key 1 answers it, so the words offer
    # only the second click.
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog over the page"
    click_name 'Into the mill'
    wait_for '^Into the mill: a way out of here: a second click takes the hero through it' \
        "the way's words from the console"
    pane | grep -q 'q quit  1 Goto' && fail "the hint offers 1 Goto while 1 answers the dialog"

    # Lines another program writes on the terminal scroll it under the console:
    # the page stands a row or more above the cells a click reaches. Ctrl-L draws
    # every cell again, and the page is back in its rows.
    header_row_1() { row 1 | grep -q '^Mossgate Yard, '; }
    header_row_1 || fail "the header is not on row 1"
    printf 'a line past the console\nand another\n' >"$(tmux_ display -p -t play '#{pane_tty}')"
    wait_until '! header_row_1' "the page scrolled by the lines written past the console"
    tmux_ send-keys -t play C-l
    wait_until header_row_1 "the header on row 1 again after Ctrl-L"
    pane | grep -q 'a line past the console' && fail "Ctrl-L left the line written past the console"

    # The inventory page through the keyboard cursor: the equipment window's colour 2
    # (green) where the game page had none.
    green_row_4() { colours 4 | grep -q $'\e\\[[0-9;]*42m\\|\e\\[[0-9;]*48;5;2m'; }
    green_row_4 && fail "row 4 is green before the click"
    click_word inventory 51
    wait_until green_row_4 "the inventory page's equipment window"
    # Back to the game page by the menu again.
    click_word game 51
    wait_until '! green_row_4' "the game page again"

    # The journal page by the mouse: the journal window's colour 3 (cyan).
    cyan_row_4() { colours 4 | grep -q $'\e\\[[0-9;]*46m\\|\e\\[[0-9;]*48;5;6m'; }
    cyan_row_4 && fail "row 4 is cyan before the click"
    mouse_click_word journal 51
    wait_until cyan_row_4 "the journal page"
    click_word game 51
    wait_until '! cyan_row_4' "the game page again"

    # The key list on the status line, the rest of it and the editor's keys on the
    # hint line.
    tmux_ send-keys -t play '?'
    wait_for '^arrows\+Enter click  1-4 action bar .* Esc menu  j journal  l quests' "the key list"
    wait_for "\\? keys  q quit  editor page: Space \\+ - M R S U" "the rest of it and the editor's keys"

    # Too small a terminal: the console says what it needs and waits; back to its
    # size it draws the game again.
    tmux_ resize-window -t play -x 100 -y 40
    wait_for 'needs a terminal of at least 120 x 54' "the message of a small terminal"
    tmux_ resize-window -t play -x 121 -y 54
    wait_for '^examine  inventory' "the game page after the resize"

    # q asks; another key goes on; q and y quit with the terminal restored.
    tmux_ send-keys -t play q
    wait_for 'Quit the game\?' "the question"
    tmux_ send-keys -t play n
    sleep 0.5
    pane | grep -q '^EXIT=' && fail "the console ended on n"
    tmux_ send-keys -t play q
    wait_for 'Quit the game\?' "the question again"
    tmux_ send-keys -t play y
    restored 0
    ;;
interrupt)
    tmux_ send-keys -t play C-c
    restored 130
    ;;
crash)
    # A crash signal: the terminal is put back before the signal's own handling (the
    # sanitizers' report and their abort, 134, or the default's 139) ends the host.
    kill -SEGV "$(cat "$work/pid")"
    restored '1|134|139'
    ;;
story)
    # The demo's story played by the keyboard cursor and keys, in real time (20
    # frames a second). Every notice the status line shows is kept in order in
    # $work/notices by the watcher while the host runs; the lines that come
    # together show in turn, so every line of the story is among them (checked
    # at the end).
    start_watcher
    # Whether a word of the page stands in the column of a heading of the quest log.
    under_heading() {
        pane | awk -v word="$1" -v heading="$2" '
            index($0, heading) && !column { column = index($0, heading) }
            column && index($0, word) == column { found = 1 }
            END { exit !found }'
    }
    # What a save keeps of the story, seen on the pages: the gold and whether the
    # sprig is in the pack on the inventory page, the errand done in the journal.
    check_saved() {
        local gold=$1 herb=$2
        [[ $gold =~ ^[0-9]+$ ]] || fail "check_saved: '$gold' is no sum of gold"
        click_word inventory 51
        wait_for "^Gold: $gold( |\$)" "the $gold gold on the inventory page"
        if [ "$herb" = herb ]; then
            pane | grep -q '^Wolfsbane ' || fail "no wolfsbane in the pack"
        else
            pane | grep -q '^Wolfsbane ' && fail "the wolfsbane sold is in the pack"
        fi
        click_word journal 51
        wait_for "Hobb paid fifty gold for it" "the journal's second line"
        under_heading 'A new rope for the well' 'DONE:' || fail "the errand is not among the done quests"
        game_page
    }
    # The game page by the menu bar: the inventory page's gold line gone.
    game_page() {
        click_word game 51
        wait_until '! pane | grep -q "^Gold: "' "the game page"
    }
    # A step of the story: its notice seen by the watcher or, since a notice may
    # give way to the next one between two looks, its record's line in the game
    # page's action log.
    happened() { noticed "$1" || pane | grep -Eq -- "$2"; }
    # Whether the shell condition holds within the seconds (no failure when it
    # does not).
    holds_within() {
        local deadline=$((SECONDS + $1))
        until eval "$2"; do
            ((SECONDS < deadline)) || return 1
            sleep 0.2
        done
    }
    wait_story() {
        local deadline=$((SECONDS + patience))
        until happened "$1" "$2"; do
            ((SECONDS < deadline)) ||
                fail "waited ${patience}s for $3 (notices: $(paste -sd'|' "$work/notices"))"
            sleep 0.2
        done
    }

    # Hobb in the yard, clicked: the focus line names him. Coming near him gives
    # the hero his errand, which the journal page then holds, active.
    wait_for '^Hobb, ' "Hobb on the game page"
    click_name Hobb
    wait_for '^Hobb:' "Hobb on the focus line"
    wait_story 'errand begun: a new rope for the well' 'Hobb.s errand -> triggered' "Hobb's errand"
    # His dialog over the page: his words and the hero's one answer, key 1; his
    # thanks then (the last lines, without answers) until Enter closes the box.
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog with its answer"
    pane | grep -q '│ The grey wolf gnawed through' || fail "no words of Hobb's in the dialog"
    tmux_ send-keys -t play 1
    wait_for '│ Hobb: Good lad\. Mind its teeth\. ' "Hobb's thanks in the dialog"
    wait_story 'Hobb is glad of the help' 'Hobb.s thanks -> triggered' "the answer's event"
    pane | grep -q 'I.ll find the wolf' && fail "the answer is still shown after it was given"
    tmux_ send-keys -t play Enter
    wait_until '! pane | grep -q "Good lad"' "the dialog closed"
    click_word journal 51
    wait_for "Hobb will pay when it is dead" "the errand in the journal"
    wait_for 'ACTIVE: .*DONE:' "the quest log's lists"
    under_heading 'A new rope for the well' 'ACTIVE:' || fail "the errand is not among the active quests"

    # After the wolf into Whisperwood, where the player sends the hero: left
    # alone he stays in the yard; the way out of the yard clicked on the game
    # page is the focus, and clicked again the hero goes through it.
    click_word game 51
    wait_for '^Gate to Whisperwood' "the ways out of the yard"
    # A hero who went by himself would be on his way at once.
    sleep 3
    pane | grep -q '^Whisperwood, ' && fail "the hero went into the forest by himself"
    click_name 'Gate to Whisperwood'
    wait_for '^Gate to Whisperwood:' "the way on the focus line"
    pane | grep -q '^Whisperwood, ' && fail "one click took the hero into the forest"
    click_name 'Gate to Whisperwood'
    wait_for '^Whisperwood, ' "Whisperwood on the game page"
    wait_for '^Grey wolf, ' "the wolf in Whisperwood"

    # The fight takes some twenty seconds of blows: its start is played headless,
    # in a new game (no load between its start and the fight) until the hero's
    # first blow lands, and the console goes on from its save.
    stop_watcher
    quit_game
    headless_start
    headless_play <<'SCRIPT'
cmd sendblit
clicktext "Grey wolf"
frames 2
key 152
key 152 0
wait 1200 "Edrith strikes home"
SCRIPT
    grep -q 'the wolf falls dead' "$work/headless.out" &&
        fail "the wolf died headless: no fight is left for the console"
    headless_end
    start_host
    start_watcher

    # The fight: the wolf, which goes for the hero, clicked, and the attack stance
    # (w) held until it dies.
    wait_for '^Grey wolf, ' "the wolf in Whisperwood"
    click_name 'Grey wolf'
    wait_for '^Grey wolf:' "the wolf on the focus line"
    tmux_ send-keys -t play w
    wait_story 'the wolf falls dead|the wolf lies dead' 'Wolf slain -> triggered' "the wolf's death"

    # The stance still holds: the hero walks on, and a click on the wolfsbane
    # says that he takes nothing. Let go (x), the wolfsbane is taken as a player
    # takes a thing, by the first slot's PickUp, however far he walked.
    click_shown 'Wolfsbane'
    wait_story 'a stance holds until x: the hero neither walks nor takes' \
        'a stance holds until x: the hero neither walks nor takes' "the stance's note"
    wait_for '^Wolfsbane:' "the wolfsbane on the focus line"
    sleep 3
    tmux_ send-keys -t play x
    wait_for 'q quit  1 PickUp' "PickUp in the first slot"
    # Taken, the sprig is no longer among the forest's things on the page (its
    # upper rows; the focus line below still names it). A player whose hero
    # stands still presses the slot again: each press asks anew, from where the
    # hero stands now. Some spots the stance may leave him on (seen about once in
    # fifteen runs on a busy machine) are ones from which the pick-up does
    # nothing, a fault of the game's: there the player steps back (s) a moment
    # first, and the test says so.
    on_the_ground() { pane | sed -n '4,31p' | grep -q Wolfsbane; }
    on_the_ground || fail "the wolfsbane is not on the page before the pick-up"
    tries=0
    until tmux_ send-keys -t play 1 && holds_within 20 '! on_the_ground'; do
        ((++tries < 3)) || break
        echo "note: the pick-up did nothing where the hero stands; a step back, then again"
        tmux_ send-keys -t play s
        sleep 1
        tmux_ send-keys -t play x
    done
    wait_until '! on_the_ground' "the wolfsbane picked up"
    click_word inventory 51
    wait_for '^Wolfsbane ' "the wolfsbane on the inventory page"
    game_page

    # Home by the path, and paid: the pay on the status line, the gold and the
    # sprig on the inventory page, the journal's second line and the errand done.
    click_name 'Path to Mossgate Yard'
    wait_for 'q quit  1 Goto' "Goto home in the first slot"
    tmux_ send-keys -t play 1
    wait_story 'errand done: Hobb pays fifty gold for the wolf' 'Errand paid -> triggered' "the pay"
    wait_for '^Mossgate Yard, ' "the yard again"
    check_saved 50 herb

    # The draught on the hero's belt, drunk after the fight: b shows the belt on the
    # status line and the slot's digit uses it; the belt shown again holds nothing.
    key_for b 'belt, a digit uses:  1 Mossdraught: Drink it \(slot 1\)' "the draught on the belt"
    tmux_ send-keys -t play 1
    wait_until '! pane | grep -q "belt, a digit uses"' "the belt put away"
    key_for b 'belt: nothing on it' "the belt empty after the draught"
    tmux_ send-keys -t play z
    wait_until '! pane | grep -q "belt: nothing on it"' "the empty belt put away"

    # A quick save (F5): the slot "quick" holds it, and the status line says so
    # with the time of the save; a second one a few seconds later has its own.
    quick_save
    wait_noticed '^the game is saved in the slot quick at [0-9:]+$' "the save's confirmation"
    save_again
    noticed '^saving to the slot quick$' || fail "the note that the save is on its way never showed"

    # The pay spent at Hobb's: the Trade slot opens his shop, a flask of fernwater
    # bought takes twenty gold and joins the pack, and the wolfsbane sells.
    wait_for 'q quit  1 Trade' "Trade in the action bar's first slot"
    tmux_ send-keys -t play 1
    wait_for '│ Your pack: 50 gold ' "the pay in the shop box"
    wait_for '│ a Fernwater +20 gold │' "Hobb's fernwater"
    key_for a 'bought Fernwater for 20 gold' "the purchase"
    wait_for '│ Your pack: 30 gold ' "the cash after the purchase"
    wait_for '│ [A-P] Fernwater +1 gold, unwanted │' "the fernwater in the pack"
    # The sprig's row: its key, its name, and in the price column what Hobb pays.
    herb=$(pane | grep -Eo '│ [A-P] Wolfsbane +[0-9]+ gold' | head -1 || true)
    [ -n "$herb" ] || fail "no wolfsbane Hobb buys in the pack"
    herb_key=$(grep -Eo '[A-P] Wolfsbane' <<<"$herb" | cut -c1)
    price=$(grep -Eo '[0-9]+ gold$' <<<"$herb" | grep -Eo '^[0-9]+' || true)
    [[ $price =~ ^[0-9]+$ ]] || fail "no price in the wolfsbane's row '$herb'"
    key_for "$herb_key" "sold Wolfsbane for $price gold" "the wolfsbane sold"
    wait_for "│ Your pack: $((30 + price)) gold " "the sale's gold in the cash"
    tmux_ send-keys -t play Escape
    shop_closed "the shop box closed"

    # Every line the game printed for the player while the console played showed on
    # the status line (the fight's first blows were played headless).
    shown_all 'bucket rises' 'The journey so far is written down.' 'a snare snaps shut' \
        'the wolf slinks off into Whisperwood' 'journal: a new line is written' \
        'errand begun: a new rope for the well' 'Hobb is glad of the help' \
        'Whisperwood: the trees close in round Edrith' 'a sprig of wolfsbane lies by the path' \
        'Edrith strikes home' 'the wolf is struck' 'Edrith slays his foe' 'the wolf falls dead' \
        'the wolf lies dead: Hobb pays for it in the yard' 'the sprig of wolfsbane is out of sight' \
        'cash: 50 more coins in the purse' 'errand done: Hobb pays fifty gold for the wolf'

    # Quit (q, y), which saves; started again in the same game folder the game
    # goes on from that save, the wolfsbane sold; the quick load (F9) brings back
    # the quick save, the hero home and paid with the wolfsbane in his pack.
    stop_watcher
    start_again
    start_watcher
    wait_for 'cell 0,0 ' "the hint line after the start again"
    wait_for '^Mossgate Yard, ' "the yard of the last save"
    check_saved "$((30 + price))" sold
    # The quick load from the inventory page: the quit's gold leaves it (the page
    # follows the loaded game, or the game page comes back) once the load is done.
    click_word inventory 51
    wait_for "^Gold: $((30 + price))( |\$)" "the quit's gold on the inventory page"
    tmux_ send-keys -t play F9
    wait_until "! pane | grep -Eq '^Gold: $((30 + price))( |\$)'" "the quick save loaded"
    wait_for '^Mossgate Yard, ' "the yard of the quick save"
    check_saved 50 herb
    stop_watcher
    quit_game
    ;;
dialogsave)
    # Hobb's dialog open at the save the quit makes and at a quick save: after the
    # start that goes on from the quit's save, and after the quick load, the box
    # shows it again with its one answer, and the answer brings his thanks, whose
    # event ("Hobb's thanks -> triggered" in the action log) comes once.
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog with its answer"
    start_again
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog after the start from the quit's save"
    quick_save
    # The box hidden (Esc): only the loaded game's dialog shows it again.
    tmux_ send-keys -t play Escape
    wait_until '! pane | grep -q "I.ll find the wolf"' "the dialog box hidden"
    tmux_ send-keys -t play F9
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog after the quick load"
    pane | grep -q 'Hobb.s thanks -> triggered' && fail "the thanks came before the answer"
    tmux_ send-keys -t play 1
    wait_for '│ Hobb: Good lad\. Mind its teeth\. ' "Hobb's thanks in the dialog"
    wait_for 'Hobb.s thanks -> triggered' "the thanks' event in the action log"
    tmux_ send-keys -t play Enter
    wait_until '! pane | grep -q "Good lad"' "the dialog closed"
    sleep 1
    thanks=$(pane | grep -c 'Hobb.s thanks -> triggered' || true)
    [ "$thanks" = 1 ] || fail "the thanks' event came $thanks times"
    quit_game
    ;;
shop)
    # Trading with Hobb in the yard: his errand's dialog answered and closed, the
    # action bar's "1 Trade" opens his shop in a box over the page with his goods and
    # the hero's things; a purchase with no gold is refused, the cash stays; a worn
    # thing is taken off first, then sold for what the shop pays; the Trade slot
    # again closes the box ("shop_off"), and Esc closes the game's shop too, so that
    # the slot opens it again.
    answer_hobb
    wait_for 'q quit  1 Trade' "Trade in the action bar's first slot"
    tmux_ send-keys -t play 1
    wait_for '│ a Fernwater +20 gold │' "Hobb's goods in the shop box"
    wait_for '│ Your pack: 0 gold ' "the hero's cash"
    wait_for '│ A Wayfarer.s blade \(worn\) ' "the hero's blade"
    wait_for '│ B Mossdraught \(worn\) ' "the draught on the hero's belt"
    key_for a 'not bought: Fernwater costs 20 gold, you have 0 gold' "the refused purchase"
    pane | grep -q '│ Your pack: 0 gold ' || fail "the cash changed"
    key_for B 'Mossdraught is taken off first' "the draught taken off the belt"
    key_for B 'sold Mossdraught for 1 gold' "the sale"
    wait_for '│ Your pack: 1 gold ' "the sale's gold in the cash"
    # Hobb now offers the draught, at more than the hero has.
    wait_for '│ b Mossdraught +[0-9]+ gold │' "the draught among Hobb's goods"
    key_for b 'not bought: Mossdraught costs [0-9]+ gold, you have 1 gold' "the draught not bought back"
    tmux_ send-keys -t play 1
    shop_closed "the box closed by the Trade slot"
    key_for 1 '│ Your pack: 1 gold ' "the box open again"
    tmux_ send-keys -t play Escape
    shop_closed "the box closed by Esc"
    key_for 1 '│ Your pack: 1 gold ' "the box open after Esc"
    # With the shop open the game lets only Trade act: a way's Goto closes the shop
    # first, and the hero goes.
    tmux_ send-keys -t play Escape
    shop_closed "the box closed"
    key_for 1 '│ Your pack: 1 gold ' "the box open for the way"
    click_name 'Gate to Whisperwood'
    wait_for 'q quit  1 Goto' "the gate's Goto with the shop open"
    tmux_ send-keys -t play 1
    shop_closed "the shop closed for the Goto"
    wait_for '^Whisperwood, ' "the hero through the gate"
    quit_game
    ;;
tome)
    # The menu key with nothing focused: the game's menu in a box, its links as
    # numbered choices; a living hero's has no resurrection. The date line counts
    # the first day as 1.
    wait_for '^Hobb, ' "Hobb on the game page"
    wait_for '  Moonday 1 January, year 1012$' "the first day on the date line"
    # Hobb's dialog first (the menu key would hide it): answered, its thanks closed.
    answer_hobb
    # Opens the menu: Esc until it shows (a first Esc may only drop a focus or
    # cancel what the hero does).
    menu() { press_until '│ [0-9] Begin an episode again ' "the menu" "$patience" Escape 1; }
    menu
    pane | grep -q '│ 2 Load the last save ' || fail "no load in the menu"
    pane | grep -q '│ 5 Quit ' || fail "no quit in the menu"
    pane | grep -q '│ keys 1 to 5 choose  Esc closes ' || fail "no keys in the menu"
    pane | grep -q 'Rise again' && fail "a living hero's menu offers a resurrection"
    # The help and the credits, each asked for by its link; Esc closes the box.
    tmux_ send-keys -t play 3
    wait_for '│ Click a name to keep it in view' "the help page"
    pane | grep -q 'Begin an episode again' && fail "the menu is still shown with the help"
    tmux_ send-keys -t play Escape
    wait_until '! pane | grep -q "Click a name"' "the help closed"
    menu
    tmux_ send-keys -t play 4
    wait_for '│ Duskwold, a small game' "the credits page"
    tmux_ send-keys -t play Escape
    wait_until '! pane | grep -q "a small game"' "the credits closed"
    # The quest log by its key, the errand a choice of it.
    tmux_ send-keys -t play l
    wait_for '│ Errands under way: ' "the quest log"
    pane | grep -q '│ 1 A new rope for the well ' || fail "the errand is no choice of the quest log"
    tmux_ send-keys -t play Escape
    wait_until '! pane | grep -q "Errands under way"' "the quest log closed"

    # A load from the menu, in the yard while the hero's brain is idle (in a fight
    # the menu key only cancels what he does): the save the entry made comes back,
    # from before Hobb gave the errand, whose dialog then opens again.
    menu
    tmux_ send-keys -t play 2
    wait_until '! pane | grep -q "Load the last save"' "the menu closed by its choice"
    answer_hobb

    # In Whisperwood, where the player sends the hero (the gate clicked and its
    # Goto), the strafe stance (a) keeps him from fighting: left to the wolf, he
    # dies. His menu offers the resurrections, and the first brings him home, whole.
    wait_for '^Gate to Whisperwood' "the ways out of the yard"
    click_name 'Gate to Whisperwood'
    wait_for 'q quit  1 Goto' "Goto in the action bar's first slot"
    tmux_ send-keys -t play 1
    wait_for '^Whisperwood, ' "Whisperwood on the game page"
    quit_game
    # The wolf takes minutes to kill him: that is played headless, in a new game
    # (no load between its start and the fight), the strafe stance (key code 150,
    # the console's a) chosen anew each second, until he is near death (a bite
    # takes 3 or 4); the console goes on from its save.
    headless_start
    steps=0
    while ((health > 4)); do
        # At most ten minutes of game time: a look each second, each quarter
        # second once he is weak.
        ((++steps <= 2400)) || fail "the hero's health stayed above 4 headless"
        if ((health > 15)); then
            headless_play <<<$'key 150\nkey 150 0\nframes 20'
        elif ((steps % 4 == 1)); then
            headless_play <<<$'key 150\nkey 150 0\nframes 5'
        else
            headless_play <<<'frames 5'
        fi
    done
    ((health > 0)) || fail "the hero died headless: no death is left for the console"
    headless_end
    start_host
    start_watcher
    wait_for '^Whisperwood, ' "Whisperwood on the game page from the headless save"
    # The stance is chosen again every few seconds: entering a location sets it
    # back, and each choice also cancels what the hero's brain began meanwhile.
    press_until 'health 0 ' "the hero's death" "$patience" a 3
    # The death told on the status line, after the lines of the blow that killed
    # him, with the key that goes on; the hint line says it while he is dead.
    wait_for '^the hero is dead: Esc opens the menu, whose choices raise him' "the death told"
    wait_for 'DEAD: Esc menu' "the death on the hint line"
    shown_all 'the wolf bites' 'Edrith is bitten'
    stop_watcher
    menu
    pane | grep -q '│ 1 Rise again at home ' || fail "the dead hero's menu offers no way home"
    pane | grep -q '│ 2 Rise again a level lower ' || fail "the dead hero's menu offers no level-down"
    pane | grep -q '│ 7 Give up and quit ' || fail "the dead hero's menu has no quit"
    tmux_ send-keys -t play 1
    wait_for '^Mossgate Yard, ' "the hero at home"
    wait_for 'health 100 ' "the hero alive"
    pane | grep -q 'Rise again at home' && fail "the menu is still shown after the resurrection"
    pane | grep -q 'DEAD: Esc menu\|the hero is dead' && fail "the death is still told after the resurrection"

    quit_game
    ;;
wear)
    # The worn blade sold in Hobb's shop is only taken off (the game's rule): the
    # note names the key that wears it again, which does in the box; sold again it
    # is taken off again, and from the inventory page, focused, the same key puts
    # it on. In Whisperwood the sword's strike is offered, and the wolf dies.
    start_watcher
    answer_hobb
    wait_for 'q quit  1 Trade' "Trade in the action bar's first slot"
    tmux_ send-keys -t play 1
    wait_for '│ A Wayfarer.s blade \(worn\) ' "the hero's blade, worn"
    # The note, on two rows, names the key.
    key_for A "Wayfarer.s blade is taken off first; choose it again to sell it, or t to" \
        "the blade taken off"
    wait_for '│ wear it again ' "the note's second row"
    key_for t "Wayfarer.s blade is worn again" "the blade worn again from the shop"
    wait_for '│ A Wayfarer.s blade \(worn\) ' "the blade worn in the pack's list"
    key_for A "Wayfarer.s blade is taken off first" "the blade taken off again"
    tmux_ send-keys -t play Escape
    shop_closed "the shop left"
    click_word inventory 51
    wait_for '^Wayfarer.s blade ' "the blade in the pack"
    row 6 | grep -q 'Weapon: *$' || fail "the weapon row is not empty: $(row 6)"
    click_name "Wayfarer's blade"
    wait_for '^Wayfarer.s blade:' "the blade on the focus line"
    tmux_ send-keys -t play t
    wait_noticed "^Wayfarer.s blade is worn now" "the blade put on from the inventory page"
    wait_for 'Weapon: +Wayfarer.s blade' "the blade on the weapon row"
    click_word game 51
    wait_for '^Gate to Whisperwood' "the ways out of the yard"
    click_name 'Gate to Whisperwood'
    wait_for '^Gate to Whisperwood:' "the way on the focus line"
    click_name 'Gate to Whisperwood'
    wait_for '^Whisperwood, ' "Whisperwood on the game page"
    wait_for '^Grey wolf, ' "the wolf in Whisperwood"
    click_name 'Grey wolf'
    wait_for 'q quit  1 Sword cut' "the sword's strike in the first slot"
    tmux_ send-keys -t play w
    wait_noticed '^the wolf falls dead$' "the wolf's death"
    shown_all 'Whisperwood: the trees close in round Edrith' 'a sprig of wolfsbane lies by the path' \
        'the wolf bares its teeth' 'the wolf bites' 'Edrith is bitten' 'Edrith strikes home' \
        'the wolf is struck' 'Edrith slays his foe'
    pane | grep -q 'health 0 ' && fail "the hero died"
    stop_watcher
    quit_game
    ;;
leave)
    # A dialog ends as the hero enters a place (the game's rule): with Hobb's dialog
    # hidden (Esc), the mill's Goto is held back once with a word of it; F2 shows
    # the dialog again; the same key twice goes into the mill. The quick save twice,
    # the first before the game's first screen: each has its confirmation.
    wait_noticed '^the game is saved in the slot quick at [0-9:]+$' "the first save's confirmation"
    wait_for '│ 1 I.ll find the wolf\. ' "Hobb's dialog with its answer"
    tmux_ send-keys -t play Escape
    wait_for 'F2 dialog' "the dialog hidden"
    click_name 'Into the mill'
    wait_for '^Into the mill: a way out of here: a second click or 1 Goto takes the hero' \
        "the way's description on the focus line"
    wait_for 'q quit  1 Goto' "Goto in the first slot"
    key_for 1 '^leaving ends the dialog: 1 again goes, F2 shows it' "the word that leaving ends the dialog"
    key_for F2 '│ 1 I.ll find the wolf\. ' "the dialog shown again"
    # The second click on the way (Enter at the cursor, which stands on it), the box
    # shown: held back too, its word whole beside the health and the date.
    key_for Enter '^leaving ends the dialog: a second click goes, a digit answers +health ' \
        "the word of the second click, whole"
    key_for Escape 'F2 dialog' "the dialog hidden again"
    key_for 1 '^leaving ends the dialog' "the word again"
    sleep 1
    pane | grep -q '^Mossgate Yard, ' || fail "the hero left at the first key"
    tmux_ send-keys -t play 1
    wait_for '^The old mill, ' "the hero in the mill"
    pane | grep -q 'F2 dialog' && fail "the dialog is still offered"
    save_again
    stop_watcher
    quit_game
    ;;
newgame)
    # A new game (the host's --new-game, as play.sh --new starts it): the line that
    # says where the saves before it went stays on the status line, read whole, while
    # the game's first notices wait, until a key.
    moved='^lithtech: a new game on .Users/demo. \(it had no saves\)|^lithtech: a new game on .Users/demo.: its saves before it are in Users/demo/Save\.'
    wait_for "$moved" "the line of the saves moved"
    wait_for '\(any key goes on\)' "the hint that a key goes on"
    sleep 4
    pane | grep -Eq "$moved" || fail "the line of the saves gave way before a key"
    tmux_ send-keys -t play z
    wait_until "! pane | grep -Eq \"$moved\"" "the line gone after the key"
    wait_for '^errand begun: a new rope for the well|^journal: a new line|^a snare snaps shut|^the wolf slinks off|^The journey so far' \
        "the game's lines that waited"
    quit_game
    ;;
failedsave)
    # The save at the quit fails (a pipe in the place of the backup's sums refuses
    # it): the game's notice stays on the status line until a key, the host ends
    # with status 1 and names the slot and the reason, and the autosave before it
    # keeps its bytes.
    save=$work/game/Users/demo/Save
    wait_until '[ -f "$save/save.sum" ]' "the autosave of the first location"
    mkfifo "$save/save.sum.bkp"
    before=$(cd "$save" && md5sum save.hxs visual.hxs save.sum)
    tmux_ send-keys -t play q
    wait_for 'Quit the game\?' "the question"
    tmux_ send-keys -t play y
    wait_for '^The journey could not be written down: .*save' "the notice of the failed save"
    wait_for '^the game is not saved: any key ends it' "the hint that a key ends the game"
    sleep 1
    pane | grep -q '^EXIT=' && fail "the host ended before the player read the notice"
    tmux_ send-keys -t play x
    restored 1
    grep -q "the game is not saved into the unnamed slot: .*save.sum.bkp: not a regular file" \
        "$work/stderr" || fail "standard error does not name the slot and the reason"
    [ "$(cd "$save" && md5sum save.hxs visual.hxs save.sum)" = "$before" ] ||
        fail "the save before the quit changed"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
