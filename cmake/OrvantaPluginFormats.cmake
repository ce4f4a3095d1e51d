# The install rules that put each plugin bundle built beside the standalone
# app where hosts look for it.

if (TARGET Orvanta_LV2)
    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION lib/lv2
             USE_SOURCE_PERMISSIONS)
endif()

if (TARGET Orvanta_VST3)
    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION lib/vst3
             USE_SOURCE_PERMISSIONS)
endif()
