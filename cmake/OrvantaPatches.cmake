# Patched copies of files that are not ours (JUCE's, a test tool's), which
# are only ever read: the copy is written into a build folder and compiled in
# place of the original. Used by OrvantaJuceMends and by the build of
# pluginval (tests/plugins/validators/pluginval).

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
