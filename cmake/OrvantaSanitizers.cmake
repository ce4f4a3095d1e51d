# Sanitizer builds. Each switch instruments the shared code "Orvanta" itself,
# JUCE's modules included, and hands the same flags on (PUBLIC) to the app,
# the tests and the tools that link it. Use each in a build folder of its own:
# nothing compiled without the flags may be mixed in.
#
#   ORVANTA_SANITIZE_ADDRESS  AddressSanitizer with UndefinedBehaviorSanitizer
#   ORVANTA_SANITIZE_THREAD   ThreadSanitizer
#
# The two cannot share a process, so asking for both is an error.

option (ORVANTA_SANITIZE_ADDRESS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option (ORVANTA_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

if (ORVANTA_SANITIZE_ADDRESS AND ORVANTA_SANITIZE_THREAD)
    message (FATAL_ERROR "ORVANTA_SANITIZE_ADDRESS and ORVANTA_SANITIZE_THREAD cannot be combined; use two build folders")
endif()

set (ORVANTA_SANITIZER_FLAGS "")

if (ORVANTA_SANITIZE_ADDRESS)
    # Undefined behaviour stops the test that caused it instead of scrolling by.
    set (ORVANTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif (ORVANTA_SANITIZE_THREAD)
    set (ORVANTA_SANITIZER_FLAGS -fsanitize=thread)
endif()

if (ORVANTA_SANITIZER_FLAGS)
    # Frame pointers and line tables make the reports readable.
    target_compile_options (Orvanta PUBLIC ${ORVANTA_SANITIZER_FLAGS} -g -fno-omit-frame-pointer)
    target_link_options (Orvanta PUBLIC ${ORVANTA_SANITIZER_FLAGS})
    message (STATUS "Orvanta: sanitizer build (${ORVANTA_SANITIZER_FLAGS})")
endif()

# JUCE's FLAC reader scales decoded samples with a left shift of negative
# values, undefined before C++20 but two's-complement on every compiler JUCE
# supports; only that check is left out, and only for JUCE's audio formats.
if (ORVANTA_SANITIZE_ADDRESS)
    set_source_files_properties ("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        TARGET_DIRECTORY Orvanta
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
