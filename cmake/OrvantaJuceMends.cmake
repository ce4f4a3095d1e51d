# Mends for faults of the JUCE release this tree is built with. Each is a
# patch in cmake/juce-<version>/ (its header says its upstream state, what it
# mends and why), applied at configure time to a copy of one JUCE file in the
# build folder;
# JUCE itself is never changed. Any other JUCE release, which may not have
# the faults, is used as it is.
#
# include (OrvantaJuceMends) after the plugin's formats are added; it uses
# JUCE_VERSION from JUCE's package config.

set (orvanta_juce_mends_dir "${CMAKE_CURRENT_LIST_DIR}/juce-${JUCE_VERSION}")
set (orvanta_juce_mended_dir "${CMAKE_BINARY_DIR}/juce-mended")

find_program (ORVANTA_PATCH_PROGRAM patch REQUIRED)

# Moves the file NEW to DESTINATION unless DESTINATION already holds its text.
function (orvanta_write_if_different destination new)
    file (COPY_FILE "${new}" "${destination}" ONLY_IF_DIFFERENT)
    file (REMOVE "${new}")
endfunction()

# Writes DESTINATION: SOURCE with PATCH applied. The copy is rewritten only
# when its text changes, so a new configure does not rebuild what uses it.
# A patch that no longer applies stops the configure: the JUCE file is then
# not the one the mend was written for.
function (orvanta_copy_mended_juce_file source patch destination)
    set (patched "${destination}.patching")
    file (READ "${source}" text)
    # JUCE's sources have CRLF line ends; the patches are kept with LF.
    string (REPLACE "\r" "" text "${text}")
    file (WRITE "${patched}" "${text}")

    execute_process (COMMAND "${ORVANTA_PATCH_PROGRAM}" --quiet --batch --no-backup-if-mismatch
                             "--reject-file=-" "${patched}" "${patch}"
                     RESULT_VARIABLE status
                     OUTPUT_VARIABLE output
                     ERROR_VARIABLE output)
    if (NOT status EQUAL 0)
        message (FATAL_ERROR "${patch} does not apply to ${source}:\n${output}")
    endif()

    orvanta_write_if_different ("${destination}" "${patched}")
    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}" "${patch}")
endfunction()

function (orvanta_juce_module_path module out_var)
    get_target_property (path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set (${out_var} "${path}/${module}" PARENT_SCOPE)
endfunction()

if (NOT IS_DIRECTORY "${orvanta_juce_mends_dir}")
    message (STATUS "JUCE ${JUCE_VERSION}: used without mends")
    return()
endif()

#==============================================================================
# The VST3 wrapper's channel-map copy. The wrapper alone reads the mended
# header, found before JUCE's own through its include path.
if (TARGET Orvanta_VST3)
    orvanta_juce_module_path (juce_audio_processors processors_path)
    orvanta_copy_mended_juce_file (
        "${processors_path}/format_types/juce_VST3Common.h"
        "${orvanta_juce_mends_dir}/vst3-channel-map-by-reference.patch"
        "${orvanta_juce_mended_dir}/vst3/juce_audio_processors/format_types/juce_VST3Common.h")
    target_include_directories (Orvanta_VST3 BEFORE PRIVATE "${orvanta_juce_mended_dir}/vst3")
endif()

#==============================================================================
# The Linux window peer's v-blank timer. The peer is compiled inside the
# module's single unit, juce_gui_basics.cpp, which includes it by a path
# relative to itself. So the unit is copied beside the mended peer, with its
# other module includes made absolute, and every target that compiles the
# module compiles the copy instead.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    orvanta_juce_module_path (juce_gui_basics gui_basics_path)
    set (mended_gui_basics "${orvanta_juce_mended_dir}/juce_gui_basics")
    set (peer_file "native/juce_linux_Windowing.cpp")

    orvanta_copy_mended_juce_file (
        "${gui_basics_path}/${peer_file}"
        "${orvanta_juce_mends_dir}/linux-vblank-timer-when-painting.patch"
        "${mended_gui_basics}/${peer_file}")

    file (READ "${gui_basics_path}/juce_gui_basics.cpp" unit)
    string (REGEX MATCHALL "#include \"[^\"]+\"" unit_includes "${unit}")
    list (REMOVE_DUPLICATES unit_includes)
    foreach (include IN LISTS unit_includes)
        string (REGEX REPLACE "^#include \"(.*)\"$" "\\1" included "${include}")
        if (NOT included STREQUAL peer_file AND EXISTS "${gui_basics_path}/${included}")
            string (REPLACE "${include}" "#include \"${gui_basics_path}/${included}\"" unit "${unit}")
        endif()
    endforeach()
    file (WRITE "${mended_gui_basics}/juce_gui_basics.cpp.writing" "${unit}")
    orvanta_write_if_different ("${mended_gui_basics}/juce_gui_basics.cpp" "${mended_gui_basics}/juce_gui_basics.cpp.writing")

    get_target_property (gui_basics_sources juce::juce_gui_basics INTERFACE_SOURCES)
    list (FIND gui_basics_sources "${gui_basics_path}/juce_gui_basics.cpp" unit_index)
    if (unit_index LESS 0)
        message (FATAL_ERROR "juce_gui_basics has no unit ${gui_basics_path}/juce_gui_basics.cpp to mend")
    endif()
    list (REMOVE_AT gui_basics_sources ${unit_index})
    list (INSERT gui_basics_sources ${unit_index} "${mended_gui_basics}/juce_gui_basics.cpp")
    set_property (TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${gui_basics_sources}")
endif()
