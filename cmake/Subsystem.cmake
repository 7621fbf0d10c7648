# One static library per folder: every .cpp directly in the folder is part of
# it; every .cpp in its tests/ folder goes into one GoogleTest executable.
#
#   duskwold_library(NAME foundation DEPS platform_win)
#   duskwold_tests(NAME foundation DEPS foundation)
function(duskwold_library)
    cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A folder whose code is all headers so far.
        add_library(${ARG_NAME} INTERFACE)
        target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
endfunction()

# ENVIRONMENT, when given, is one NAME=VALUE set for every test of the program.
function(duskwold_tests)
    cmake_parse_arguments(ARG "" "NAME" "DEPS;ENVIRONMENT" ${ARGN})
    if(NOT DUSKWOLD_TESTS)
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target ${ARG_NAME}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
        TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/testdata")
    set(properties)
    if(ARG_ENVIRONMENT)
        set(properties PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        ${properties})
endfunction()

# Link options that take each static library given whole, ahead of the objects. The
# game module's engine classes, class registrations and game shell are statics of
# files that nothing else refers to, so whatever runs the module's code must take
# them all. Each archive is given once, whole; the usual link that follows finds
# every symbol of them defined already and only brings the libraries they depend on.
#
#   duskwold_whole_archive(options ${DUSKWOLD_MODULE_LIBRARIES})
function(duskwold_whole_archive out)
    set(options "LINKER:--whole-archive")
    foreach(library IN LISTS ARGN)
        get_target_property(library_type ${library} TYPE)
        # A folder whose code is all headers so far has no archive.
        if(library_type STREQUAL "STATIC_LIBRARY")
            list(APPEND options "$<TARGET_FILE:${library}>")
        endif()
    endforeach()
    list(APPEND options "LINKER:--no-whole-archive")
    set(${out} ${options} PARENT_SCOPE)
endfunction()
