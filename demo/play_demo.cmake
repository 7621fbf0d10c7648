# play_demo(WORK_DIR dir SCRIPT file [VIEW story|full] [ARGS arg...] OUTPUT var):
# plays the demo game in a fresh copy of its folder (GAME_DIR) with the engine host
# (PROGRAM) and the script client, and sets var to what the client printed. VIEW
# story puts "view story" before the script. A failed run (an exit status other
# than 0, or a line the client printed for something it could not run or read)
# ends the check.
function(play_demo)
    cmake_parse_arguments(PLAY "" "WORK_DIR;SCRIPT;VIEW;OUTPUT" "ARGS" ${ARGN})
    file(REMOVE_RECURSE ${PLAY_WORK_DIR})
    file(COPY ${GAME_DIR}/ DESTINATION ${PLAY_WORK_DIR})
    set(script ${PLAY_SCRIPT})
    if(PLAY_VIEW)
        file(READ ${PLAY_SCRIPT} script_text)
        file(WRITE ${PLAY_WORK_DIR}/view_script.txt "view ${PLAY_VIEW}\n${script_text}")
        set(script ${PLAY_WORK_DIR}/view_script.txt)
    endif()
    # As a game never played: the saves a play left in the game folder (the run
    # command plays there) stay behind, or the story would load them.
    file(GLOB played_saves ${PLAY_WORK_DIR}/Users/*/Save/*)
    if(played_saves)
        file(REMOVE_RECURSE ${played_saves})
    endif()
    execute_process(COMMAND ${PROGRAM} -rez . ${PLAY_ARGS} --client script
                    WORKING_DIRECTORY ${PLAY_WORK_DIR}
                    INPUT_FILE ${script}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "exit status ${status}\n${output}${errors}")
    endif()
    if(output MATCHES "(^|\n)(error|bad )")
        message(FATAL_ERROR "the client refused something:\n${output}${errors}")
    endif()
    set(${PLAY_OUTPUT} "${output}" PARENT_SCOPE)
    set(${PLAY_OUTPUT}_ERRORS "${errors}" PARENT_SCOPE)
endfunction()

# expect_in_order(text texts what shown): each text of the list variable texts comes
# in text after the one before it; else the check ends, saying that what (the run's
# name) lacks it, and showing shown.
function(expect_in_order text texts what shown)
    set(rest "${text}")
    foreach(expected IN LISTS ${texts})
        string(FIND "${rest}" "${expected}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what} lacks '${expected}' after the lines before it:\n${shown}")
        endif()
        string(LENGTH "${expected}" length)
        math(EXPR at "${at} + ${length}")
        string(SUBSTRING "${rest}" ${at} -1 rest)
    endforeach()
endfunction()
