# Copies a built program to its place in the bundle or under the system root
# and replaces what was there by a rename. When the build runs as root the
# copy is owned by root; with SETUID it becomes mode 4555, otherwise 0755.
#   cmake -DSOURCE=... -DDESTINATION=... [-DSETUID=ON] -P installprogram.cmake

get_filename_component(_dir "${DESTINATION}" DIRECTORY)
get_filename_component(_name "${DESTINATION}" NAME)
file(MAKE_DIRECTORY "${_dir}")
set(_temporary "${_dir}/.${_name}.installing")
file(REMOVE "${_temporary}")
file(COPY_FILE "${SOURCE}" "${_temporary}")

execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_uid STREQUAL "0")
    execute_process(COMMAND chown 0:0 "${_temporary}" RESULT_VARIABLE _chown)
    if(NOT _chown EQUAL 0)
        message(FATAL_ERROR "Could not make ${DESTINATION} owned by root")
    endif()
endif()

if(SETUID AND _uid STREQUAL "0")
    file(CHMOD "${_temporary}" PERMISSIONS
        OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE SETUID)
else()
    file(CHMOD "${_temporary}" PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
endif()
file(RENAME "${_temporary}" "${DESTINATION}")
