# Cross-compiles for 64-bit ARM Linux (Debian's arm64) with Debian's cross
# toolchain (crossbuild-essential-arm64):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DORVANTA_ARM64_SYSROOT=<sysroot> ...
# The sysroot holds Debian's arm64 packages unpacked (tools/arm64-sysroot.sh);
# the libraries are found there through pkg-config and CMake's find calls.
# The build's own programs (the LV2 manifest helper, the display's geometry
# writer, GoogleTest's discovery, the tests) run under qemu-aarch64 with the
# sysroot as their root.

set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (ORVANTA_ARM64_TRIPLE aarch64-linux-gnu)
set (CMAKE_C_COMPILER   ${ORVANTA_ARM64_TRIPLE}-gcc)
set (CMAKE_CXX_COMPILER ${ORVANTA_ARM64_TRIPLE}-g++)

# The sysroot is handed to the compiler checks' own projects too.
if (NOT ORVANTA_ARM64_SYSROOT AND DEFINED ENV{ORVANTA_ARM64_SYSROOT})
    set (ORVANTA_ARM64_SYSROOT "$ENV{ORVANTA_ARM64_SYSROOT}")
endif()
if (NOT IS_DIRECTORY "${ORVANTA_ARM64_SYSROOT}/usr/lib/${ORVANTA_ARM64_TRIPLE}")
    message (FATAL_ERROR "ORVANTA_ARM64_SYSROOT ('${ORVANTA_ARM64_SYSROOT}') is no arm64 sysroot "
                        "(tools/arm64-sysroot.sh makes one)")
endif()
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANTA_ARM64_SYSROOT)

set (CMAKE_SYSROOT "${ORVANTA_ARM64_SYSROOT}")
set (CMAKE_LIBRARY_ARCHITECTURE ${ORVANTA_ARM64_TRIPLE})

set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files alone and puts the sysroot before
# the paths they name.
set (ENV{PKG_CONFIG_DIR} "")
set (ENV{PKG_CONFIG_PATH} "")
set (ENV{PKG_CONFIG_LIBDIR}
     "${ORVANTA_ARM64_SYSROOT}/usr/lib/${ORVANTA_ARM64_TRIPLE}/pkgconfig:${ORVANTA_ARM64_SYSROOT}/usr/share/pkgconfig")
set (ENV{PKG_CONFIG_SYSROOT_DIR} "${ORVANTA_ARM64_SYSROOT}")

# No binfmt handler can be counted on, so the emulator is named explicitly.
find_program (ORVANTA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set (CMAKE_CROSSCOMPILING_EMULATOR "${ORVANTA_QEMU_AARCH64};-L;${ORVANTA_ARM64_SYSROOT}")
