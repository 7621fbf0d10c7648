# The demo's story (SCRIPT, demo/demo_script.txt) played with a save and a load
# before six of its steps (the first while Hobb's dialog is open, before its
# answer) tells the same story as without them, apart from what the game's own
# rules make a load show, each line of it named below with its rule.
#   cmake -DPROGRAM=lithtech -DGAME_DIR=... -DWORK_DIR=... -DSCRIPT=... -P same_story_check.cmake
# Two runs in the story view, each in a fresh copy of the game folder: before each
# of the six steps, one saves into the slot "quick" and loads it at once, waits
# until the game runs again and turns the console on again, as the console client
# does after every load (the console's switch is the interface's, which a load
# makes anew, switched off); the other waits the same frames there without a
# save or a load. After the load both wait a few frames more, as a player does,
# so that the panels the load sends again have come before the step's first
# click.
cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/play_demo.cmake)
set(pause_frames 5)

# What a load shows by the game's rules: the lines that come between the load
# and its step, in their order, each as "rule|line".
set(shown_anew "a world object shown anew by the load fires its VISUAL Create again")
set(met_anew "a location shown anew meets its footprints anew, and the first contact update \
tells each overlap ON again (contacts are in no slot): Hobb stands on the snare's edge")
set(hidden "leaving the location for the load hides what it shows, which fires VISUAL Hide")
set(tick_again "one tick runs between loadgame and the load: a line of that tick comes again \
after the load, which brings back the game from before it")
# The steps, each with the words its echo line begins with and what the load
# before it shows.
set(steps answer gate wolfsbane path_home belt trade)
set(answer_name "Hobb's answer")
set(answer_echo "echo Hobb's dialog: the client asks for its panel")
set(answer_shows
    "${shown_anew}|bucket rises"
    "${met_anew}|a snare snaps shut")
set(gate_name "the gate")
set(gate_echo "echo the console on; the gate clicked")
set(gate_shows
    "${shown_anew}|bucket rises"
    "${met_anew}|a snare snaps shut")
set(wolfsbane_name "the wolfsbane")
set(wolfsbane_echo "echo the wolfsbane by the path taken")
set(wolfsbane_shows
    "${tick_again}|the wolf lies dead: Hobb pays for it in the yard"
    "${hidden}|the sprig of wolfsbane is out of sight"
    "${shown_anew}|Whisperwood: the trees close in round Edrith"
    "${shown_anew}|a sprig of wolfsbane lies by the path")
set(path_home_name "the path home")
set(path_home_echo "echo home by the path")
set(path_home_shows
    "${shown_anew}|Whisperwood: the trees close in round Edrith")
set(belt_name "the belt")
set(belt_echo "echo the draught on the belt drunk")
set(belt_shows ${gate_shows})
set(trade_name "the trade")
set(trade_echo "echo a trade at Hobb's shop")
set(trade_shows ${gate_shows})

# The two scripts: before each step's echo line, the load or the pause.
file(READ ${SCRIPT} story)
set(loaded "${story}")
set(paused "${story}")
foreach(step IN LISTS steps)
    set(echo "${${step}_echo}")
    set(name "${${step}_name}")
    string(FIND "${story}" "\n${echo}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no step of ${SCRIPT} begins with '${echo}'")
    endif()
    string(REPLACE "\n${echo}" "\necho a save and a load before ${name}\ncmd savegame quick\n\
cmd loadgame quick\nwait 100 \"event 0 1 0 0\"\ncmd vizzart_on\nframes ${pause_frames}\n${echo}"
                   loaded "${loaded}")
    string(REPLACE "\n${echo}" "\necho a pause before ${name}\nframes ${pause_frames}\n${echo}"
                   paused "${paused}")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/loaded_script.txt "${loaded}")
file(WRITE ${WORK_DIR}/paused_script.txt "${paused}")
play_demo(WORK_DIR ${WORK_DIR}/loaded SCRIPT ${WORK_DIR}/loaded_script.txt VIEW story
          OUTPUT loaded_story)
play_demo(WORK_DIR ${WORK_DIR}/paused SCRIPT ${WORK_DIR}/paused_script.txt VIEW story
          OUTPUT paused_story)
set(both "the story with the loads:\n${loaded_story}\nthe story without them:\n${paused_story}")

# A story's lines as a list: the list's own signs in them stand in for themselves.
function(story_lines text out)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "<open>" text "${text}")
    string(REPLACE "]" "<close>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The rule and the line of the first of a load's "rule|line" entries.
function(first_shown shows rule_out line_out)
    list(GET shows 0 first)
    string(FIND "${first}" "|" bar)
    string(SUBSTRING "${first}" 0 ${bar} rule)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${first}" ${bar} -1 line)
    set(${rule_out} "${rule}" PARENT_SCOPE)
    set(${line_out} "${line}" PARENT_SCOPE)
endfunction()

# A rule's line that a load did not show ends the check.
function(missing_shown shows step)
    if(shows)
        first_shown("${shows}" rule line)
        message(FATAL_ERROR "the load before ${step} does not show '${line}' (${rule})\n${both}")
    endif()
endfunction()

# The story without its echo lines; with the loads, without the lines each load
# shows (they must all come, in their order, before the step).
story_lines("${paused_story}" lines)
set(told_without)
foreach(line IN LISTS lines)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^# ")
        list(APPEND told_without "${line}")
    endif()
endforeach()
story_lines("${loaded_story}" lines)
set(told_with)
set(shows)
set(step "")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    if(line MATCHES "^# ")
        missing_shown("${shows}" "${step}")
        set(shows)
        foreach(each IN LISTS steps)
            if(line STREQUAL "# a save and a load before ${${each}_name}")
                set(step "${${each}_name}")
                set(shows "${${each}_shows}")
            endif()
        endforeach()
        continue()
    endif()
    if(line MATCHES "a wolf comes into the yard")
        message(FATAL_ERROR "the wolf comes into the yard after a load\n${both}")
    endif()
    if(shows)
        first_shown("${shows}" rule expected)
        if(line STREQUAL expected)
            list(REMOVE_AT shows 0)
            continue()
        endif()
    endif()
    list(APPEND told_with "${line}")
endforeach()
missing_shown("${shows}" "${step}")

list(LENGTH told_without count_without)
list(LENGTH told_with count_with)
set(index 0)
while(index LESS count_without AND index LESS count_with)
    list(GET told_without ${index} without)
    list(GET told_with ${index} with)
    if(NOT with STREQUAL without)
        message(FATAL_ERROR "the stories part at their line ${index}: '${with}' with the loads, \
'${without}' without them\n${both}")
    endif()
    math(EXPR index "${index} + 1")
endwhile()
if(NOT count_with EQUAL count_without)
    message(FATAL_ERROR "the story with the loads tells ${count_with} lines, without them \
${count_without}\n${both}")
endif()
