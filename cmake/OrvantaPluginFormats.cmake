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

# A host may unload a plugin's library as soon as its last instance is
# freed. JUCE's threads (the plugin's message thread, the timer thread) are
# detached: each reports itself stopped a few instructions before it has
# left the library's code, and a library unloaded in that moment takes the
# code from under it. The plugins' libraries are never unloaded.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach (format IN ITEMS LV2 VST3)
        if (TARGET Orvanta_${format})
            target_link_options (Orvanta_${format} PRIVATE "LINKER:-z,nodelete")
        endif()
    endforeach()
endif()
