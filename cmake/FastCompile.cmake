# Compile-time savers for the large targets: a unity build (several sources
# compiled as one translation unit) and a precompiled header of the Qt
# headers that nearly every source includes. Either can be turned off to
# check that each source still stands on its own.
option(HALVOREN_UNITY_BUILD "Compile the application's sources in batches" ON)
option(HALVOREN_PRECOMPILED_HEADERS "Precompile the common Qt headers" ON)
set(HALVOREN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of the unity build")

# halvoren_fast_compile(<target> [<header to precompile>])
function(halvoren_fast_compile target)
    if(HALVOREN_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${HALVOREN_UNITY_BATCH_SIZE})
    endif()
    if(HALVOREN_PRECOMPILED_HEADERS AND ARGC GREATER 1)
        target_precompile_headers(${target} PRIVATE "${ARGV1}")
    endif()
endfunction()

# Test code is compiled for debugging rather than speed: it compiles in
# about half the time, and the application code it exercises stays optimised.
function(halvoren_test_code_flags target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT HALVOREN_FUZZ)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Og>)
    endif()
endfunction()

# The test programs of one directory share one precompiled header, built
# once by a program of its own so that its flags are theirs (Qt Test names
# the directory in a definition, so each directory needs its own).
# halvoren_test_pch_owner(<owner> <libraries>) makes that program;
# halvoren_reuse_test_pch(<target> <owner>) lets a test program use it.
function(halvoren_test_pch_owner owner)
    add_executable(${owner} "${CMAKE_SOURCE_DIR}/tests/support/pchowner.cpp")
    target_link_libraries(${owner} PRIVATE ${ARGN})
    halvoren_warnings(${owner})
    halvoren_test_code_flags(${owner})
    if(HALVOREN_PRECOMPILED_HEADERS)
        target_precompile_headers(${owner} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/testpch.h")
    endif()
endfunction()

function(halvoren_reuse_test_pch target owner)
    if(HALVOREN_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
endfunction()
