# Sanitizer builds. Each switch instruments the core and the shared code
# "Orvanta", JUCE's modules included, through the interface target
# orvanta::sanitizers that both link PUBLIC, so the same flags reach the app,
# the tests and the tools that link them. Use each in a build folder of its own:
# nothing compiled without the flags may be mixed in.
#
#   ORVANTA_SANITIZE_ADDRESS  AddressSanitizer with UndefinedBehaviorSanitizer
#   ORVANTA_SANITIZE_THREAD   ThreadSanitizer
#   ORVANTA_FUZZ              the libFuzzer targets of tests/fuzz (clang only):
#                             AddressSanitizer and UndefinedBehaviorSanitizer,
#                             with libFuzzer's coverage instrumentation
#
# Address and thread cannot share a process, so asking for both is an error.

option (ORVANTA_SANITIZE_ADDRESS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option (ORVANTA_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
option (ORVANTA_FUZZ "Build the libFuzzer targets, with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if ((ORVANTA_SANITIZE_ADDRESS OR ORVANTA_FUZZ) AND ORVANTA_SANITIZE_THREAD)
    message (FATAL_ERROR "ORVANTA_SANITIZE_THREAD cannot be combined with ORVANTA_SANITIZE_ADDRESS or ORVANTA_FUZZ; use two build folders")
endif()

if (ORVANTA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message (FATAL_ERROR "ORVANTA_FUZZ needs clang's libFuzzer (CMAKE_CXX_COMPILER=clang++-14, as tools/fuzz.sh sets it)")
endif()

set (ORVANTA_SANITIZER_FLAGS "")
add_library (orvanta_sanitizers INTERFACE)
add_library (orvanta::sanitizers ALIAS orvanta_sanitizers)

if (ORVANTA_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link
    # libFuzzer itself (-fsanitize=fuzzer), which brings its own main.
    set (ORVANTA_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
elseif (ORVANTA_SANITIZE_ADDRESS)
    # Undefined behaviour stops the test that caused it instead of scrolling by.
    set (ORVANTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif (ORVANTA_SANITIZE_THREAD)
    set (ORVANTA_SANITIZER_FLAGS -fsanitize=thread)
endif()

if (ORVANTA_SANITIZER_FLAGS)
    # Frame pointers and line tables make the reports readable.
    target_compile_options (orvanta_sanitizers INTERFACE ${ORVANTA_SANITIZER_FLAGS} -g -fno-omit-frame-pointer)
    target_link_options (orvanta_sanitizers INTERFACE ${ORVANTA_SANITIZER_FLAGS})
    message (STATUS "Orvanta: sanitizer build (${ORVANTA_SANITIZER_FLAGS})")
endif()

# JUCE's FLAC reader scales decoded samples with a left shift of negative
# values, undefined before C++20 but two's-complement on every compiler JUCE
# supports; only that check is left out, and only for JUCE's audio formats.
# The shared code does not exist yet when this file is read, so the property
# is set at the end of the configure step.
if (ORVANTA_SANITIZE_ADDRESS OR ORVANTA_FUZZ)
    cmake_language (DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
        set_source_files_properties "${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        TARGET_DIRECTORY Orvanta
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
