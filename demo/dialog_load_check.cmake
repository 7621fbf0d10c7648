# Hobb's dialog open at a save: the game goes on from the save with the dialog
# open as it was, and its answer gives his thanks once.
#   cmake -DPROGRAM=lithtech -DGAME_DIR=... -DWORK_DIR=... -P dialog_load_check.cmake
# The first run, a new game, quits (the command "quitgame", which saves) while the
# dialog is open. The second, in the same folder, goes on from that save: the
# client hears "dialog_on" again; it saves into the slot "quick" and loads it at
# once (F5 and F9), hears "dialog_on" once more, asks for the dialog's panel and
# gives its one answer. Neither run past the first begins the errand again, and
# the thanks come once.
cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/play_demo.cmake)
file(MAKE_DIRECTORY ${WORK_DIR})
set(game ${WORK_DIR}/game)
file(WRITE ${WORK_DIR}/quit_script.txt
     "wait 400 \"errand begun\"\nframes 2\ncmd quitgame\nframes 5\nquit\n")
play_demo(WORK_DIR ${game} SCRIPT ${WORK_DIR}/quit_script.txt OUTPUT first)
if(NOT first MATCHES "\ntext dialog_on")
    message(FATAL_ERROR "the first run's dialog did not open:\n${first}")
endif()

file(WRITE ${WORK_DIR}/next_script.txt "wait 100 \"event 0 1 0 0\"
wait 40 \"text dialog_on\"
echo the quick save and its load
cmd savegame quick
cmd loadgame quick
wait 100 \"event 0 1 0 0\"
wait 40 \"text dialog_on\"
echo the answer
panel 21 UDialog
cmd dlgans 0
panel 22 UDialog
frames 20
quit
")
execute_process(COMMAND ${PROGRAM} -rez . --client script
                WORKING_DIRECTORY ${game}
                INPUT_FILE ${WORK_DIR}/next_script.txt
                RESULT_VARIABLE status OUTPUT_VARIABLE next ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR next MATCHES "(^|\n)(error|bad )")
    message(FATAL_ERROR "the next run failed (exit status ${status}):\n${next}${errors}")
endif()
set(both "the first run:\n${first}\nthe next run:\n${next}")
if(next MATCHES "errand begun")
    message(FATAL_ERROR "the next run begins the errand again\n${both}")
endif()
string(REGEX MATCHALL "Hobb is glad of the help" thanks "${next}")
list(LENGTH thanks count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "the next run tells Hobb's thanks ${count} times\n${both}")
endif()
set(order "\ntext dialog_on" "echo the quick save and its load" "\nevent 0 3 0 0"
          "\ntext dialog_on" "echo the answer" "\ndata 2 21 " "[\"I'll find the wolf.\"]"
          "Hobb is glad of the help" "\ntext dialog_off" "[\"Good lad. Mind its teeth.\"]")
expect_in_order("${next}" order "the next run" "${both}")
