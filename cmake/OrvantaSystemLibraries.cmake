if (WIN32)
    include (OrvantaMingwLibraries)
    return()
endif()

# Debian's JUCE is built without its bundled codecs and image libraries, so
# the shared code links the system's copies, found through pkg-config.
find_package (PkgConfig REQUIRED)

pkg_check_modules (ORVANTA_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)

add_library (orvanta_system_libraries INTERFACE)
target_link_libraries (orvanta_system_libraries INTERFACE PkgConfig::ORVANTA_SYSTEM_LIBS)
add_library (orvanta::system_libraries ALIAS orvanta_system_libraries)
