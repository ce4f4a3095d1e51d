# Settings for the Windows x64 build (made with the mingw-w64 toolchain in
# cmake/x86_64-w64-mingw32.cmake, or natively on Windows).
#
# Every Windows build has JUCE's ASIO device type. JUCE's ASIO code needs one
# header, <iasiodrv.h>, which declares the driver interface; ours is in
# app/windows/asio/. With
#     -DORVANTA_ASIO_SDK_DIR=C:/SDKs/asiosdk
# (the folder that holds common/iasiodrv.h) the build uses Steinberg's own
# header instead, and the ASIO interface test checks that one.

enable_language (RC)

set (ORVANTA_ASIO_SDK_DIR "" CACHE PATH "Steinberg ASIO SDK folder; empty uses our own app/windows/asio/iasiodrv.h")

target_compile_definitions (Orvanta
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)

if (ORVANTA_ASIO_SDK_DIR)
    if (NOT EXISTS "${ORVANTA_ASIO_SDK_DIR}/common/iasiodrv.h")
        message (FATAL_ERROR "ORVANTA_ASIO_SDK_DIR holds no common/iasiodrv.h: ${ORVANTA_ASIO_SDK_DIR}")
    endif()
    set (ORVANTA_ASIO_HEADER_DIR "${ORVANTA_ASIO_SDK_DIR}/common")
else()
    set (ORVANTA_ASIO_HEADER_DIR "${CMAKE_CURRENT_SOURCE_DIR}/app/windows/asio")
endif()
message (STATUS "ASIO driver interface: ${ORVANTA_ASIO_HEADER_DIR}/iasiodrv.h")
target_compile_definitions (Orvanta PUBLIC JUCE_ASIO=1)
target_include_directories (Orvanta PUBLIC "${ORVANTA_ASIO_HEADER_DIR}")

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

# The VST3 module links the C++ and GCC run times statically, as the
# executable does, so that it needs no DLL beside Windows' own.
if (TARGET Orvanta_VST3 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options (Orvanta_VST3 PRIVATE -static -static-libgcc -static-libstdc++)
endif()
