# Prints a grid file with "dbtool path", writes the text back into a grid file and
# checks that the two files hold the same bytes.
#   cmake -DDBTOOL=dbtool -DGRID=worlds/x.path -DWORK_DIR=... -P path_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${DBTOOL} path ${GRID}
                RESULT_VARIABLE status OUTPUT_FILE ${WORK_DIR}/printed.hxm ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dbtool path ${GRID}: exit status ${status}\n${errors}")
endif()
execute_process(COMMAND ${DBTOOL} path ${WORK_DIR}/printed.hxm ${WORK_DIR}/again.path
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dbtool path printed.hxm: exit status ${status}\n${errors}")
endif()
file(SHA256 ${GRID} original)
file(SHA256 ${WORK_DIR}/again.path again)
if(NOT original STREQUAL again)
    message(FATAL_ERROR "the grid written from the printed text differs from ${GRID}")
endif()
file(SIZE ${GRID} size)
if(size EQUAL 0)
    message(FATAL_ERROR "${GRID} is empty")
endif()
