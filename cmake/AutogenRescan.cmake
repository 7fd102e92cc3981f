# Automoc in an existing build tree does not notice headers that a glob
# picks up later. When a target's globbed source list changes, drop its
# autogen stamp so the next build scans everything again.
function(halvoren_autogen_rescan_on_change target sources)
    set(list_file "${CMAKE_BINARY_DIR}/generated/${target}_sources.txt")
    set(old_list "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" old_list)
    endif()
    if(NOT old_list STREQUAL "${sources}")
        file(WRITE "${list_file}" "${sources}")
        get_target_property(binary_dir ${target} BINARY_DIR)
        file(REMOVE "${binary_dir}/${target}_autogen/timestamp")
    endif()
endfunction()
