# Mends for faults of the JUCE release this tree is built with. Each is a
# patch in cmake/juce-<version>/ (its header says its upstream state, what it
# mends and why; docs/building.md, "Adding a mend"). At configure time the
# JUCE modules are copied into the build folder, every patch is applied to
# the copy, and every JUCE target is pointed at the copy, so that everything
# built here compiles the mended JUCE and JUCE itself is never changed. Any
# other JUCE release, which may not have the faults, is used as it is, and
# the configure says so (or, when strict, stops: cmake/OrvantaStrict.cmake).
#
# include (OrvantaJuceMends) right after find_package (JUCE), before any
# target uses JUCE's modules or juce_add_plugin reads their path.

# ORVANTA_JUCE_MENDS_DIR names another folder of mends for a trial.
if (DEFINED ORVANTA_JUCE_MENDS_DIR)
    set (orvanta_juce_mends_dir "${ORVANTA_JUCE_MENDS_DIR}")
else()
    set (orvanta_juce_mends_dir "${CMAKE_CURRENT_LIST_DIR}/juce-${JUCE_VERSION}")
endif()

if (NOT IS_DIRECTORY "${orvanta_juce_mends_dir}")
    orvanta_check_left_out ("the tests of JUCE's mends" "JUCE ${JUCE_VERSION} has no mends in ${orvanta_juce_mends_dir}")
    return()
endif()

find_program (ORVANTA_PATCH_PROGRAM patch REQUIRED)

set (orvanta_juce_modules_original "${JUCE_MODULES_DIR}")
set (orvanta_juce_modules_mended "${CMAKE_BINARY_DIR}/juce-${JUCE_VERSION}-mended/modules")

# The patches, applied in the order of their names. A patch whose header has
# a line "Systems: <names>" is applied only when CMAKE_SYSTEM_NAME is one of
# them (a mend of code that only one system compiles, or needs).
file (GLOB orvanta_juce_patches CONFIGURE_DEPENDS "${orvanta_juce_mends_dir}/*.patch")
list (SORT orvanta_juce_patches)
set (orvanta_juce_mends "")
foreach (patch IN LISTS orvanta_juce_patches)
    file (STRINGS "${patch}" systems REGEX "^Systems: " LIMIT_COUNT 1)
    string (REGEX REPLACE "^Systems: " "" systems "${systems}")
    string (REPLACE " " ";" systems "${systems}")
    if (NOT systems OR CMAKE_SYSTEM_NAME IN_LIST systems)
        list (APPEND orvanta_juce_mends "${patch}")
    endif()
endforeach()

# The module files PATCH mends, by their paths relative to the modules'
# folder, read from its "+++ b/<path>" lines.
function (orvanta_files_mended_by patch out_var)
    file (STRINGS "${patch}" targets REGEX "^\\+\\+\\+ b/")
    list (TRANSFORM targets REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1")
    if (NOT targets)
        message (FATAL_ERROR "${patch} names no file: its paths are b/<module>/<path in the module>")
    endif()
    set (${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# What the copy is made from: the JUCE release, where it lies, the patches
# applied and the original files they mend. The copy is made again only when
# this changes, so a configure that changes nothing rewrites nothing.
set (orvanta_juce_copy_key "${JUCE_VERSION} ${orvanta_juce_modules_original} ${CMAKE_SYSTEM_NAME}")
file (TIMESTAMP "${orvanta_juce_modules_original}/juce_core/juce_core.h" juce_installed UTC)
string (APPEND orvanta_juce_copy_key " ${juce_installed}")
foreach (patch IN LISTS orvanta_juce_mends)
    file (SHA256 "${patch}" patch_hash)
    string (APPEND orvanta_juce_copy_key "\n${patch} ${patch_hash}")
    orvanta_files_mended_by ("${patch}" mended)
    foreach (file IN LISTS mended)
        if (EXISTS "${orvanta_juce_modules_original}/${file}")
            file (SHA256 "${orvanta_juce_modules_original}/${file}" file_hash)
            string (APPEND orvanta_juce_copy_key " ${file}:${file_hash}")
        endif()
        set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            "${orvanta_juce_modules_original}/${file}")
    endforeach()
    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
endforeach()

# Writes the mended copy of the modules into DESTINATION: a fresh copy of
# the originals beside it, the patches applied there, then each file of it
# written into DESTINATION only where its text differs, so that only what a
# changed mend touches is compiled again. A patch that no longer applies
# stops the configure: the JUCE file is then not the one it was written for.
function (orvanta_write_mended_juce_modules destination)
    set (staging "${destination}.writing")
    file (REMOVE_RECURSE "${staging}")
    file (MAKE_DIRECTORY "${staging}")
    file (COPY "${orvanta_juce_modules_original}/" DESTINATION "${staging}" NO_SOURCE_PERMISSIONS)

    set (stripped "")
    foreach (patch IN LISTS orvanta_juce_mends)
        orvanta_files_mended_by ("${patch}" mended)
        # JUCE's sources have CRLF line ends; the patches, and the files they
        # mend, have LF.
        foreach (file IN LISTS mended)
            if (EXISTS "${staging}/${file}" AND NOT file IN_LIST stripped)
                file (READ "${staging}/${file}" text)
                string (REPLACE "\r" "" text "${text}")
                file (WRITE "${staging}/${file}" "${text}")
                list (APPEND stripped "${file}")
            endif()
        endforeach()

        execute_process (COMMAND "${ORVANTA_PATCH_PROGRAM}" --strip=1 --quiet --batch --forward
                                 --no-backup-if-mismatch --reject-file=- --input=${patch}
                         WORKING_DIRECTORY "${staging}"
                         RESULT_VARIABLE status
                         OUTPUT_VARIABLE output
                         ERROR_VARIABLE output)
        if (NOT status EQUAL 0)
            file (REMOVE_RECURSE "${staging}")
            list (JOIN mended ", " mended)
            # Indented, the first line is shown as it stands, not wrapped.
            message (FATAL_ERROR " ${patch} does not apply to JUCE ${JUCE_VERSION}'s ${mended} in ${orvanta_juce_modules_original}:\n${output}")
        endif()
    endforeach()

    if (NOT IS_DIRECTORY "${destination}")
        file (RENAME "${staging}" "${destination}")
        return()
    endif()

    file (GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
    file (GLOB_RECURSE present RELATIVE "${destination}" "${destination}/*")
    foreach (file IN LISTS staged)
        file (COPY_FILE "${staging}/${file}" "${destination}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    list (REMOVE_ITEM present ${staged})
    foreach (file IN LISTS present)
        file (REMOVE "${destination}/${file}")
    endforeach()
    file (REMOVE_RECURSE "${staging}")
endfunction()

set (orvanta_juce_copy_stamp "${orvanta_juce_modules_mended}.made-from")
set (orvanta_juce_copy_made_from "")
if (EXISTS "${orvanta_juce_copy_stamp}" AND IS_DIRECTORY "${orvanta_juce_modules_mended}")
    file (READ "${orvanta_juce_copy_stamp}" orvanta_juce_copy_made_from)
endif()
if (NOT orvanta_juce_copy_made_from STREQUAL orvanta_juce_copy_key)
    file (REMOVE "${orvanta_juce_copy_stamp}")
    orvanta_write_mended_juce_modules ("${orvanta_juce_modules_mended}")
    # Written last: a configure stopped half-way makes the copy again.
    file (WRITE "${orvanta_juce_copy_stamp}" "${orvanta_juce_copy_key}")
endif()

# Points every JUCE target at the copy: the targets JUCE's package config has
# made so far in this directory (the modules, the plugin wrappers' sources,
# the SDK headers' include paths), in every property where JUCE's CMake
# writes a module path. juce_add_plugin and the LV2 manifest helper find the
# modules through INTERFACE_JUCE_MODULE_PATH, so they take the copy too.
get_property (orvanta_juce_targets DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
foreach (target IN LISTS orvanta_juce_targets)
    foreach (property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_DIRECTORIES
                               INTERFACE_JUCE_MODULE_PATH INTERFACE_JUCE_MODULE_SOURCES
                               INTERFACE_JUCE_MODULE_HEADERS)
        get_target_property (value ${target} ${property})
        if (value)
            string (REPLACE "${orvanta_juce_modules_original}" "${orvanta_juce_modules_mended}" value "${value}")
            set_property (TARGET ${target} PROPERTY ${property} "${value}")
        endif()
    endforeach()
endforeach()
get_target_property (orvanta_juce_core_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
if (NOT orvanta_juce_core_path STREQUAL orvanta_juce_modules_mended)
    message (FATAL_ERROR " JUCE's targets are not pointed at the mended copy: juce_core builds from ${orvanta_juce_core_path} (does JUCE's package config make its targets elsewhere now?)")
endif()
# What names a module's file through JUCE_MODULES_DIR (a source's own flags,
# cmake/OrvantaSanitizers.cmake) names the copy's.
set (JUCE_MODULES_DIR "${orvanta_juce_modules_mended}")
