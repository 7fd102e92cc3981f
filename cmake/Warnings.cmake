# Warnings on for our own code; Qt and system headers are included as
# system headers by their imported targets.
function(halvoren_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
