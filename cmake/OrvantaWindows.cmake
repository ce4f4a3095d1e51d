# Settings for the Windows x64 build (made with the mingw-w64 toolchain in
# cmake/x86_64-w64-mingw32.cmake, or natively on Windows).
#
# ASIO needs Steinberg's ASIO SDK, which is not part of this tree. On a
# Windows machine that has it, configure with
#     -DORVANTA_ASIO_SDK_DIR=C:/SDKs/asiosdk
# (the folder that holds common/iasiodrv.h) to build with ASIO support.

enable_language (RC)

set (ORVANTA_ASIO_SDK_DIR "" CACHE PATH "Steinberg ASIO SDK folder; empty builds without ASIO")

target_compile_definitions (Orvanta
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)

if (ORVANTA_ASIO_SDK_DIR)
    if (NOT EXISTS "${ORVANTA_ASIO_SDK_DIR}/common/iasiodrv.h")
        message (FATAL_ERROR "ORVANTA_ASIO_SDK_DIR holds no common/iasiodrv.h: ${ORVANTA_ASIO_SDK_DIR}")
    endif()
    target_compile_definitions (Orvanta PUBLIC JUCE_ASIO=1)
    target_include_directories (Orvanta PUBLIC "${ORVANTA_ASIO_SDK_DIR}/common")
endif()

# JUCE's resources.rc gives the icons and the version; the manifest is ours.
target_sources (Orvanta_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/app/windows/OrvantaManifest.rc")

# The checks of the built executable run on the build machine: the PE
# inspection always, the Wine smoke test where Wine and Xvfb are installed.
enable_testing()
add_test (NAME windows.pe_resources
          COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check-pe.py" "$<TARGET_FILE:Orvanta_Standalone>")
add_test (NAME windows.wine_smoke
          COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/wine-smoke.py" "$<TARGET_FILE:Orvanta_Standalone>")
set_tests_properties (windows.wine_smoke PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
