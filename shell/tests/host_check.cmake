# Runs the host program and checks its exit status and output.
#   cmake -DPROGRAM=... -DARGS="a;b" -DEXPECT_STATUS=0 -DEXPECT_OUTPUT=regex
#         [-DINPUT=file for standard input] -P host_check.cmake
set(input)
if(DEFINED INPUT)
    set(input INPUT_FILE ${INPUT})
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} ${input}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status STREQUAL EXPECT_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${output}${errors}")
endif()
if(NOT "${output}${errors}" MATCHES "${EXPECT_OUTPUT}")
    message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${output}${errors}")
endif()
