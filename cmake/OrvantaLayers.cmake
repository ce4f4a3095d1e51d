# The layers of the program, bottom to top, each depending only on those
# below it:
#
#   orvanta_core       plain C++ pitch maths, no JUCE    analysis/
#   orvanta_processor  the JUCE audio processor           analysis/
#   orvanta_editor     the editor and its components      editor/
#   orvanta_app        the standalone application shell   app/
#
# The core is a static library of its own. The other three are object
# libraries compiled with the shared code's JUCE settings and put into JUCE's
# shared-code library "Orvanta", so that JUCE's modules are compiled once per
# build folder. Each layer's include directory is its own folder, handed on
# only to the layers above it, so a header from a layer above cannot be
# reached from below.

#==============================================================================
# A JUCE layer: an object library of the given sources in the current folder,
# whose objects go into the shared code. DEPENDS names the layers below it.
function (orvanta_add_layer name)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")

    add_library (${name} OBJECT ${arg_SOURCES})
    target_include_directories (${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries (${name} PUBLIC ${arg_DEPENDS})

    # Everything the shared code compiles with (JUCE's headers, definitions
    # and flags, the sanitizers), but none of JUCE's module sources.
    target_include_directories (${name} PRIVATE $<TARGET_PROPERTY:Orvanta,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${name} PRIVATE $<TARGET_PROPERTY:Orvanta,COMPILE_DEFINITIONS>)
    target_compile_options (${name} PRIVATE $<TARGET_PROPERTY:Orvanta,COMPILE_OPTIONS>)
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    # As sources, not as a link: the shared code takes the objects without the
    # layer's include directory, which would otherwise reach every layer.
    target_sources (Orvanta PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()

#==============================================================================
# A program outside the shared code (a tool, a test, a benchmark) that links
# it: it takes the shared code's include paths and definitions, without
# compiling any JUCE module a second time, and the headers of the named
# layers and of those below them.
function (orvanta_link_shared_code target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "" "LAYERS")

    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Orvanta,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Orvanta,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} PRIVATE Orvanta)

    foreach (layer IN LISTS arg_LAYERS)
        target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
endfunction()
