# Mends for faults of the JUCE release this tree is built with. Each is a
# patch in cmake/juce-<version>/ (its header says its upstream state, what it
# mends and why), applied at configure time to a copy of one JUCE file in the
# build folder;
# JUCE itself is never changed. Any other JUCE release, which may not have
# the faults, is used as it is, and the configure says so (or, when strict,
# stops: cmake/OrvantaStrict.cmake).
#
# include (OrvantaJuceMends) after the plugin's formats are added; it uses
# JUCE_VERSION from JUCE's package config.

# ORVANTA_JUCE_MENDS_DIR names another folder of mends for a trial.
if (DEFINED ORVANTA_JUCE_MENDS_DIR)
    set (orvanta_juce_mends_dir "${ORVANTA_JUCE_MENDS_DIR}")
else()
    set (orvanta_juce_mends_dir "${CMAKE_CURRENT_LIST_DIR}/juce-${JUCE_VERSION}")
endif()
set (orvanta_juce_mended_dir "${CMAKE_BINARY_DIR}/juce-mended")

include (OrvantaPatches)

# Writes DESTINATION: a copy of the JUCE file SOURCE, with the patches named
# in PATCH applied in their order. With ABSOLUTE_INCLUDES, each quoted include
# of a file that lies relative to SOURCE is made absolute, so that the copy
# compiles from its own folder; the includes listed in KEEP stay relative,
# for they name mended copies lying beside DESTINATION as the originals lie
# beside SOURCE.
# The copy is rewritten only when its text changes, so a new configure does
# not rebuild what uses it. A patch that no longer applies stops the
# configure: the JUCE file is then not the one the mend was written for.
function (orvanta_copy_juce_file source destination)
    cmake_parse_arguments (PARSE_ARGV 2 arg "ABSOLUTE_INCLUDES" "" "PATCH;KEEP")

    set (written "${destination}.writing")
    file (READ "${source}" text)
    # JUCE's sources have CRLF line ends; the patches are kept with LF.
    string (REPLACE "\r" "" text "${text}")
    file (WRITE "${written}" "${text}")

    foreach (patch IN LISTS arg_PATCH)
        orvanta_apply_patch ("${written}" "${patch}" "${source}")
    endforeach()

    if (arg_ABSOLUTE_INCLUDES)
        get_filename_component (source_dir "${source}" DIRECTORY)
        file (READ "${written}" text)
        string (REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
        list (REMOVE_DUPLICATES includes)
        foreach (include IN LISTS includes)
            string (REGEX REPLACE "^#include \"(.*)\"$" "\\1" included "${include}")
            get_filename_component (included_path "${included}" ABSOLUTE BASE_DIR "${source_dir}")
            if (NOT included IN_LIST arg_KEEP AND EXISTS "${included_path}")
                string (REPLACE "${include}" "#include \"${included_path}\"" text "${text}")
            endif()
        endforeach()
        file (WRITE "${written}" "${text}")
    endif()

    orvanta_write_if_different ("${destination}" "${written}")
    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# Makes every target that compiles UNIT, one of the sources the JUCE interface
# library LIBRARY hands to its users, compile a copy of it instead. The copy
# lies in MENDED_DIR beside the mended files it includes, named in MENDED by
# their paths relative to the unit, as the originals lie beside the unit;
# the unit's other includes are made absolute.
function (orvanta_compile_juce_unit_beside_mends library unit mended_dir)
    cmake_parse_arguments (PARSE_ARGV 3 arg "" "" "MENDED")

    get_filename_component (unit_name "${unit}" NAME)
    set (copy "${mended_dir}/${unit_name}")
    orvanta_copy_juce_file ("${unit}" "${copy}" ABSOLUTE_INCLUDES KEEP ${arg_MENDED})

    orvanta_replace_source (${library} INTERFACE_SOURCES "${unit}" "${copy}")
endfunction()

function (orvanta_juce_module_path module out_var)
    get_target_property (path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set (${out_var} "${path}/${module}" PARENT_SCOPE)
endfunction()

# Mends files of the JUCE module MODULE that its unit UNIT (a path relative to
# the module) compiles inside itself: MENDS holds pairs of a file's path
# relative to the module and the patch in cmake/juce-<version>/ that mends
# it; a file named more than once gets its patches in the order named. The
# mended copies, and a copy of the unit that includes them, lie in
# the build folder as the originals lie in the module, and every target that
# compiles the unit through LIBRARY compiles the copy. The mended files' own
# relative includes (the VST3 wrapper has them) are made absolute.
function (orvanta_mend_juce_unit library module unit)
    cmake_parse_arguments (PARSE_ARGV 3 arg "" "" "MENDS")

    orvanta_juce_module_path (${module} module_path)
    set (mended_dir "${orvanta_juce_mended_dir}/${module}")
    set (mended_files "")

    while (arg_MENDS)
        list (POP_FRONT arg_MENDS file patch)
        list (APPEND mended_files "${file}")
        string (MAKE_C_IDENTIFIER "${file}" key)
        list (APPEND patches_${key} "${orvanta_juce_mends_dir}/${patch}")
    endwhile()
    list (REMOVE_DUPLICATES mended_files)

    foreach (file IN LISTS mended_files)
        string (MAKE_C_IDENTIFIER "${file}" key)
        orvanta_copy_juce_file ("${module_path}/${file}" "${mended_dir}/${file}"
            PATCH ${patches_${key}} ABSOLUTE_INCLUDES)
    endforeach()

    orvanta_compile_juce_unit_beside_mends (${library} "${module_path}/${unit}" "${mended_dir}"
        MENDED ${mended_files})
endfunction()

if (NOT IS_DIRECTORY "${orvanta_juce_mends_dir}")
    orvanta_check_left_out ("the tests of JUCE's mends" "JUCE ${JUCE_VERSION} has no mends in ${orvanta_juce_mends_dir}")
    return()
endif()

#==============================================================================
# The VST3 wrapper's channel-map copy. The wrapper alone reads the mended
# header, found before JUCE's own through its include path.
if (TARGET Orvanta_VST3)
    orvanta_juce_module_path (juce_audio_processors processors_path)
    orvanta_copy_juce_file (
        "${processors_path}/format_types/juce_VST3Common.h"
        "${orvanta_juce_mended_dir}/vst3/juce_audio_processors/format_types/juce_VST3Common.h"
        PATCH "${orvanta_juce_mends_dir}/vst3-channel-map-by-reference.patch")
    target_include_directories (Orvanta_VST3 BEFORE PRIVATE "${orvanta_juce_mended_dir}/vst3")
endif()

#==============================================================================
# The VST3 wrapper's program list, published only with the program-change
# parameter. The wrapper is compiled inside the unit
# juce_audio_plugin_client_VST3.cpp, which includes it by a path relative to
# itself, so the unit is copied beside the mended wrapper; only the VST3
# plugin compiles that unit.
if (TARGET Orvanta_VST3)
    orvanta_mend_juce_unit (juce_audio_plugin_client_VST3 juce_audio_plugin_client juce_audio_plugin_client_VST3.cpp
        MENDS VST3/juce_VST3_Wrapper.cpp vst3-single-program-no-program-list.patch)
endif()

#==============================================================================
# The Linux window peer's v-blank timer. The peer is compiled inside the
# module's single unit, juce_gui_basics.cpp, which includes it by a path
# relative to itself, so the unit is copied beside the mended peer; every
# target that compiles the module compiles the copy.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    orvanta_mend_juce_unit (juce_gui_basics juce_gui_basics juce_gui_basics.cpp
        MENDS native/juce_linux_Windowing.cpp linux-vblank-timer-when-painting.patch)
endif()

#==============================================================================
# The Windows window peer's v-blank thread, which must tick where the display
# cannot be waited for (Wine). The peer is compiled inside the module's single
# unit, as on Linux above.
if (CMAKE_SYSTEM_NAME STREQUAL "Windows")
    orvanta_mend_juce_unit (juce_gui_basics juce_gui_basics juce_gui_basics.cpp
        MENDS native/juce_win32_Windowing.cpp windows-vblank-tick-without-wait.patch)
endif()

#==============================================================================
# The Linux ALSA device's reads and writes, which must not wait without end
# for a device that stops moving, and its input channels, which must be the
# ones it reports active (a device with a minimum of two); and the device
# manager's fallback from a saved device that does not open, which must keep
# the caller's preferred set-up. Both are compiled inside the module's
# single unit, juce_audio_devices.cpp, which includes them by paths
# relative to itself, so the unit is copied beside the mended files, as the
# window peer's is. The manager's mend matters wherever the application hands
# it a preferred set-up, which it does on Linux alone.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    orvanta_mend_juce_unit (juce_audio_devices juce_audio_devices juce_audio_devices.cpp
        MENDS native/juce_linux_ALSA.cpp alsa-device-that-stops-moving.patch
              native/juce_linux_ALSA.cpp alsa-input-channels-as-active.patch
              audio_io/juce_AudioDeviceManager.cpp device-manager-fallback-keeps-preferred-setup.patch)
endif()

#==============================================================================
# The XML parser's step over a processing instruction in an element's text,
# and the XML writer's single line after a text. Both are compiled inside the
# module's single unit, juce_core.cpp, which includes them by paths relative
# to itself, so the unit is copied beside the mended files; every target that
# compiles the module compiles the copy.
orvanta_mend_juce_unit (juce_core juce_core juce_core.cpp
    MENDS xml/juce_XmlDocument.cpp xml-processing-instruction-in-text.patch
          xml/juce_XmlElement.cpp xml-single-line-after-text.patch)
