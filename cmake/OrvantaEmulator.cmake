# How a test starts one of the build's programs as a child process.
#
#   orvanta_program_path (VAR target)
#
# sets VAR to the path to start the target's program by: its own file, or,
# in a build whose programs run under an emulator (the arm64 cross-build's
# qemu-aarch64, cmake/aarch64-linux-gnu.cmake), a shell wrapper beside it
# that starts the program under the emulator. A test that executes the path
# then needs no binfmt handler on the machine.
function (orvanta_program_path var target)
    if (NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set (${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return()
    endif()

    set (emulator "")
    foreach (word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
        string (APPEND emulator "'${word}' ")
    endforeach()
    set (wrapper "${CMAKE_BINARY_DIR}/emulated/${target}")
    file (GENERATE OUTPUT "${wrapper}"
          CONTENT "#!/bin/sh\nexec ${emulator}'$<TARGET_FILE:${target}>' \"$@\"\n"
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set (${var} "${wrapper}" PARENT_SCOPE)
endfunction()
