# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake ...
# The executables it makes need no DLLs beside the system's: libgcc,
# libstdc++ and winpthread are linked statically.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR AMD64)

set (ORVANTA_MINGW_TRIPLE x86_64-w64-mingw32)

set (CMAKE_C_COMPILER   ${ORVANTA_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${ORVANTA_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER  ${ORVANTA_MINGW_TRIPLE}-windres)

# Cached libraries built for mingw (libpng, libjpeg) are searched beside
# the toolchain's own sysroot; ORVANTA_MINGW_PREFIX points at them.
set (CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_MINGW_TRIPLE})
if (DEFINED ENV{ORVANTA_MINGW_PREFIX})
    list (APPEND CMAKE_FIND_ROOT_PATH "$ENV{ORVANTA_MINGW_PREFIX}")
endif()
if (ORVANTA_MINGW_PREFIX)
    list (APPEND CMAKE_FIND_ROOT_PATH "${ORVANTA_MINGW_PREFIX}")
endif()

set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's larger translation units exceed COFF's default section count.
set (CMAKE_C_FLAGS_INIT   "-Wa,-mbig-obj")
set (CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
