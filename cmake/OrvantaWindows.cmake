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

# The resources: version, icons and manifest, from one file of ours in place
# of JUCE's generated resources.rc, which has no numeric product version and
# no manifest.
get_target_property (ORVANTA_RC_PRODUCT Orvanta JUCE_PRODUCT_NAME)
get_target_property (ORVANTA_RC_COMPANY Orvanta JUCE_COMPANY_NAME)
get_target_property (orvanta_icon_file Orvanta JUCE_ICON_FILE)
set (ORVANTA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set (ORVANTA_FOUR_PART_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set (ORVANTA_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/Orvanta.manifest")
configure_file ("${CMAKE_CURRENT_SOURCE_DIR}/app/windows/Orvanta.manifest.in" "${ORVANTA_RC_MANIFEST}" @ONLY)
set (ORVANTA_RC_ICONS "")
if (orvanta_icon_file)
    set (ORVANTA_RC_ICONS "IDI_ICON1 ICON \"${orvanta_icon_file}\"\nIDI_ICON2 ICON \"${orvanta_icon_file}\"")
endif()

set (orvanta_resources_rc "${CMAKE_CURRENT_BINARY_DIR}/OrvantaResources.rc")
configure_file ("${CMAKE_CURRENT_SOURCE_DIR}/app/windows/OrvantaResources.rc.in" "${orvanta_resources_rc}" @ONLY)
set (orvanta_resource_inputs "${ORVANTA_RC_MANIFEST}")
if (orvanta_icon_file)
    list (APPEND orvanta_resource_inputs "${orvanta_icon_file}")
endif()
set_source_files_properties ("${orvanta_resources_rc}" PROPERTIES OBJECT_DEPENDS "${orvanta_resource_inputs}")

get_target_property (orvanta_standalone_sources Orvanta_Standalone SOURCES)
list (FILTER orvanta_standalone_sources EXCLUDE REGEX "/resources\\.rc$")
set_property (TARGET Orvanta_Standalone PROPERTY SOURCES ${orvanta_standalone_sources} "${orvanta_resources_rc}")

# The checks of the built executable run on the build machine: the PE
# inspection and the smoke test under Wine (both need tools/install-deps.sh --windows).
enable_testing()
add_test (NAME windows.pe_resources
          COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check-pe.py" "$<TARGET_FILE:Orvanta_Standalone>")
# The smoke test looks where the display's geometry says, which the native
# build writes (tools/build-windows.sh makes sure it is there).
set (ORVANTA_DISPLAY_GEOMETRY "${CMAKE_CURRENT_SOURCE_DIR}/build/display-geometry.json" CACHE FILEPATH
     "display-geometry.json from a native build, for the smoke test under Wine")
include (OrvantaHarness)
orvanta_add_case_tests (PREFIX windows
                        SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/wine-smoke.py"
                        ARGS --exe "$<TARGET_FILE:Orvanta_Standalone>" --geometry "${ORVANTA_DISPLAY_GEOMETRY}"
                        TIMEOUT 300)

# The VST3 module links the C++ and GCC run times statically, as the
# executable does, so that it needs no DLL beside Windows' own.
if (TARGET Orvanta_VST3 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options (Orvanta_VST3 PRIVATE -static -static-libgcc -static-libstdc++)
endif()

# The VST3 bundle: a 64-bit DLL exporting GetPluginFactory, importing only
# Windows' own DLLs.
if (TARGET Orvanta_VST3)
    add_test (NAME windows.vst3_pe
              COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins/windows/check-vst3-pe.py"
                      "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
endif()

# The plugin host test program, cross-built over the same sources as the
# Linux one and run under Wine over this build's VST3 bundle (a build made on
# Windows itself has no Wine to run it in). GoogleTest is built for mingw
# from Debian's sources (the googletest package); the toolchain finds no
# GoogleTest of its own.
set (ORVANTA_GOOGLETEST_SOURCE_DIR "/usr/src/googletest/googletest" CACHE PATH
     "GoogleTest's sources, built for the Windows host test program")
if (TARGET Orvanta_VST3 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    if (NOT EXISTS "${ORVANTA_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
        message (FATAL_ERROR "No GoogleTest sources in ${ORVANTA_GOOGLETEST_SOURCE_DIR}: "
                             "tools/install-deps.sh --windows installs the googletest package.")
    endif()

    # Nothing of GoogleTest goes into the install tree or the zip.
    set (INSTALL_GTEST OFF)
    add_subdirectory ("${ORVANTA_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

    add_subdirectory ("${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins/host" "${CMAKE_BINARY_DIR}/tests/plugins/host")
    add_subdirectory ("${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins/validators" "${CMAKE_BINARY_DIR}/tests/plugins/validators")
endif()
