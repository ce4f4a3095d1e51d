# The image libraries and zlib for the Windows build. Debian's JUCE
# expects the system's libpng, libjpeg and zlib; for mingw-w64 zlib comes
# from Debian (libz-mingw-w64-dev) and the other two are static builds made
# by tools/build-mingw-image-libs.sh into ORVANTA_MINGW_PREFIX.
# FLAC and Ogg Vorbis are left out of this build (JUCE_USE_FLAC=0,
# JUCE_USE_OGGVORBIS=0), so their libraries are not needed.

add_library (orvanta_system_libraries INTERFACE)
add_library (orvanta::system_libraries ALIAS orvanta_system_libraries)

# Built on Windows itself with JUCE's own release, JUCE compiles its bundled
# copies, and nothing is linked from outside.
if (NOT CMAKE_CROSSCOMPILING)
    return()
endif()

set (ORVANTA_MINGW_PREFIX "$ENV{ORVANTA_MINGW_PREFIX}" CACHE PATH
    "Prefix holding static libpng and libjpeg built for mingw-w64")

find_path (ORVANTA_PNG_INCLUDE_DIR png.h HINTS "${ORVANTA_MINGW_PREFIX}/include" REQUIRED)
find_path (ORVANTA_JPEG_INCLUDE_DIR jpeglib.h HINTS "${ORVANTA_MINGW_PREFIX}/include" REQUIRED)
find_library (ORVANTA_PNG_LIBRARY NAMES libpng16.a libpng.a HINTS "${ORVANTA_MINGW_PREFIX}/lib" REQUIRED)
find_library (ORVANTA_JPEG_LIBRARY NAMES libjpeg.a HINTS "${ORVANTA_MINGW_PREFIX}/lib" REQUIRED)
find_library (ORVANTA_ZLIB_LIBRARY NAMES libz.a REQUIRED)

if (NOT EXISTS "${ORVANTA_JPEG_INCLUDE_DIR}/jpegint.h")
    message (FATAL_ERROR "jpegint.h is missing beside jpeglib.h in ${ORVANTA_JPEG_INCLUDE_DIR}; "
                         "run tools/build-mingw-image-libs.sh")
endif()

target_include_directories (orvanta_system_libraries INTERFACE
    "${ORVANTA_PNG_INCLUDE_DIR}" "${ORVANTA_JPEG_INCLUDE_DIR}")
# libpng needs zlib, so zlib comes last.
target_link_libraries (orvanta_system_libraries INTERFACE
    "${ORVANTA_PNG_LIBRARY}" "${ORVANTA_JPEG_LIBRARY}" "${ORVANTA_ZLIB_LIBRARY}")

# juce_core asks for zlib by its bare name "z", which mingw's linker resolves
# to the import library libz.dll.a, while libpng needs the static libz.a: a
# DLL such as the VST3 module then gets zlib twice (deflateEnd, inflate, ...
# defined more than once). Every target links the static library instead.
get_target_property (orvanta_core_libraries juce_core INTERFACE_LINK_LIBRARIES)
list (TRANSFORM orvanta_core_libraries REPLACE "^z$" "${ORVANTA_ZLIB_LIBRARY}")
set_target_properties (juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${orvanta_core_libraries}")
