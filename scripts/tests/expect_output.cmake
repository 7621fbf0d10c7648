# Runs a command and checks its exit status, that its output matches every pattern
# and, with REFUSE, that it matches none of that one.
#   cmake -DCOMMAND="a;b" -DEXPECT_STATUS=1 -DEXPECT="regex;regex" [-DREFUSE=regex]
#         -P expect_output.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT status STREQUAL EXPECT_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${output}")
endif()
foreach(pattern IN LISTS EXPECT)
    if(NOT output MATCHES "${pattern}")
        message(FATAL_ERROR "the output lacks '${pattern}':\n${output}")
    endif()
endforeach()
if(REFUSE AND output MATCHES "${REFUSE}")
    message(FATAL_ERROR "the output matches '${REFUSE}':\n${output}")
endif()
