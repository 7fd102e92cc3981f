# Copies a file that must lie in the bundle, readable by all and runnable by
# nobody; owned by root when the build runs as root, so the helper tool
# accepts its path.
#   cmake -DSOURCE=... -DDESTINATION=... -P installscript.cmake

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
file(CHMOD "${_temporary}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${_temporary}" "${DESTINATION}")
