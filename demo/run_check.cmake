# Runs the demo game in a fresh copy of its folder with the script client and
# checks what the client received.
#   cmake -DPROGRAM=lithtech -DGAME_DIR=... -DWORK_DIR=... -DSCRIPT=...
#         -DEXPECT="regex;regex;..." [-DORDER="text;text;..."]
#         [-DARGS="more;host;arguments"] -P run_check.cmake
# EXPECT: patterns the output must match somewhere; ORDER: plain texts that must
# come in the output in this order, each after the one before.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${GAME_DIR}/ DESTINATION ${WORK_DIR})
# As a game never played: the saves a play left in the game folder (the run
# command plays there) stay behind, or the story would load them.
file(GLOB played_saves ${WORK_DIR}/Users/*/Save/*)
if(played_saves)
    file(REMOVE_RECURSE ${played_saves})
endif()
execute_process(COMMAND ${PROGRAM} -rez . ${ARGS} --client script
                WORKING_DIRECTORY ${WORK_DIR}
                INPUT_FILE ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}\n${output}${errors}")
endif()
foreach(pattern IN LISTS EXPECT)
    if(NOT output MATCHES "${pattern}")
        message(FATAL_ERROR "the client's output lacks '${pattern}':\n${output}${errors}")
    endif()
endforeach()
set(rest "${output}")
foreach(text IN LISTS ORDER)
    string(FIND "${rest}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the client's output lacks '${text}' after the lines before it:\n${output}${errors}")
    endif()
    string(LENGTH "${text}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
if(output MATCHES "(^|\n)(error|bad )")
    message(FATAL_ERROR "the client refused something:\n${output}${errors}")
endif()
# The engine traffic a reader cannot use is printed only when a script asks for it
# ("traffic on"), which these scripts do not.
if(output MATCHES "(^|\n)message (128|129|131|1000[0-3]) ")
    message(FATAL_ERROR "the client printed engine traffic unasked:\n${output}${errors}")
endif()
