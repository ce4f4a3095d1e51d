# Patched copies of a test tool's files, which are only ever read: the copy
# is written into a build folder and compiled in place of the original. Used
# by the build of pluginval (tests/plugins/validators/pluginval); JUCE's
# mends go through OrvantaJuceMends.

find_program (ORVANTA_PATCH_PROGRAM patch REQUIRED)

# Applies PATCH to FILE, a copy of ORIGINAL, in place. A patch that no longer
# applies stops the configure: the original is then not the file the patch
# was written for.
function (orvanta_apply_patch file patch original)
    execute_process (COMMAND "${ORVANTA_PATCH_PROGRAM}" --quiet --batch --no-backup-if-mismatch
                             "--reject-file=-" "${file}" "${patch}"
                     RESULT_VARIABLE status
                     OUTPUT_VARIABLE output
                     ERROR_VARIABLE output)
    if (NOT status EQUAL 0)
        file (REMOVE "${file}")
        message (FATAL_ERROR "${patch} does not apply to ${original}:\n${output}")
    endif()
    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch}")
endfunction()

# Moves the file NEW to DESTINATION unless DESTINATION already holds its
# text, so that a new configure does not rebuild what uses it.
function (orvanta_write_if_different destination new)
    file (COPY_FILE "${new}" "${destination}" ONLY_IF_DIFFERENT)
    file (REMOVE "${new}")
endfunction()

# Makes TARGET compile COPY in place of ORIGINAL, one of the sources listed in
# its PROPERTY (SOURCES, or INTERFACE_SOURCES for what an interface library
# hands to its users), at the same place in the list.
function (orvanta_replace_source target property original copy)
    get_target_property (sources ${target} ${property})
    list (FIND sources "${original}" index)
    if (index LESS 0)
        message (FATAL_ERROR "${target} has no source ${original} to replace")
    endif()
    list (REMOVE_AT sources ${index})
    list (INSERT sources ${index} "${copy}")
    set_property (TARGET ${target} PROPERTY ${property} "${sources}")
endfunction()
