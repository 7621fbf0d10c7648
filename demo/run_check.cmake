# Runs the demo game in a fresh copy of its folder with the script client and
# checks what the client received.
#   cmake -DPROGRAM=lithtech -DGAME_DIR=... -DWORK_DIR=... -DSCRIPT=...
#         -DEXPECT="regex;regex;..." [-DORDER="text;text;..."] [-DVIEW=story]
#         [-DARGS="more;host;arguments"] -P run_check.cmake
# EXPECT: patterns the output must match somewhere; ORDER: plain texts that must
# come in the output in this order, each after the one before. VIEW=story plays
# the script in the client's story view (as scripts/run.sh does): no line then
# comes twice in a row, and none is a message's full view.
include(${CMAKE_CURRENT_LIST_DIR}/play_demo.cmake)
play_demo(WORK_DIR ${WORK_DIR} SCRIPT ${SCRIPT} VIEW "${VIEW}" ARGS ${ARGS} OUTPUT output)
set(errors "${output_ERRORS}")
foreach(pattern IN LISTS EXPECT)
    if(NOT output MATCHES "${pattern}")
        message(FATAL_ERROR "the client's output lacks '${pattern}':\n${output}${errors}")
    endif()
endforeach()
expect_in_order("${output}" ORDER "the client's output" "${output}${errors}")
if(VIEW STREQUAL "story")
    string(REPLACE "\n" ";" story_lines "${output}")
    set(previous "")
    foreach(line IN LISTS story_lines)
        if(NOT line STREQUAL "" AND line STREQUAL previous)
            message(FATAL_ERROR "the story tells '${line}' twice in a row:\n${output}")
        endif()
        if(line MATCHES "^(command|data|text|event|visual) ")
            message(FATAL_ERROR "the story shows a message in full ('${line}'):\n${output}")
        endif()
        set(previous "${line}")
    endforeach()
endif()
# The engine traffic a reader cannot use is printed only when a script asks for it
# ("traffic on"), which these scripts do not.
if(output MATCHES "(^|\n)message (128|129|131|1000[0-3]) ")
    message(FATAL_ERROR "the client printed engine traffic unasked:\n${output}${errors}")
endif()
