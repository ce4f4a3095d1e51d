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
    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION lib/vst3
             USE_SOURCE_PERMISSIONS)
endif()
