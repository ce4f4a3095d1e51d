# The plugin formats built beside the standalone app: the LV2 bundle's
# Turtle mended after JUCE's manifest helper has written it, and the install
# rules that put each bundle where hosts look for it.

if (TARGET Orvanta_LV2)
    # Runs after JUCE's own post-build step (the manifest helper), since
    # post-build commands run in the order they were added.
    add_custom_command (TARGET Orvanta_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DBUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
                "-DPLUGIN_URI=${ORVANTA_LV2_URI}"
                -P "${CMAKE_CURRENT_LIST_DIR}/OrvantaMendLv2Turtle.cmake"
        VERBATIM)

    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION lib/lv2
             USE_SOURCE_PERMISSIONS)
endif()

if (TARGET Orvanta_VST3)
    # JUCE 7.0.5's VST3 wrapper copies each input bus's channel map, a
    # std::vector, on every process call: an allocation and a free on the
    # audio thread per bus and block. The wrapper alone reads the header from
    # a copy in the build folder that takes the map by reference; any other
    # JUCE release, which may not have the fault, is used as it is.
    get_target_property (orvanta_processors_path juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (orvanta_vst3_common "${orvanta_processors_path}/juce_audio_processors/format_types/juce_VST3Common.h")
    file (READ "${orvanta_vst3_common}" orvanta_vst3_common_text)
    set (orvanta_copied_mapping "            const auto mapping = map[busIndex];\n")

    string (FIND "${orvanta_vst3_common_text}" "${orvanta_copied_mapping}" orvanta_copied_mapping_at)

    if (JUCE_VERSION VERSION_EQUAL 7.0.5 AND orvanta_copied_mapping_at GREATER_EQUAL 0)
        string (REPLACE "${orvanta_copied_mapping}" "            const auto& mapping = map[busIndex];\n"
                orvanta_vst3_common_text "${orvanta_vst3_common_text}")
        set (orvanta_vst3_include "${CMAKE_BINARY_DIR}/juce-vst3-wrapper")
        file (CONFIGURE OUTPUT "${orvanta_vst3_include}/juce_audio_processors/format_types/juce_VST3Common.h"
              CONTENT "${orvanta_vst3_common_text}" @ONLY)
        target_include_directories (Orvanta_VST3 BEFORE PRIVATE "${orvanta_vst3_include}")
    endif()

    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION lib/vst3
             USE_SOURCE_PERMISSIONS)
endif()
