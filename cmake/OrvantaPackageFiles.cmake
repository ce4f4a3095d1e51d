# What the packages are called and where CPack puts them: CPack's set-up
# (OrvantaPackaging) names them so, and the tests that check them
# (tests/package) are handed these paths. tools/package.sh makes them.
#
#   ORVANTA_PACKAGE_NAME       the Debian package's name
#   ORVANTA_PACKAGE_DIR        the folder CPack writes the packages into
#   ORVANTA_PACKAGE_FILE_NAME  the package's file name, without its suffix
#   ORVANTA_PACKAGE_FILE       the package's path: the .deb on Linux, the zip on Windows
#   ORVANTA_INSTALLER_FILE     Windows only: the installer's path, beside the zip (OrvantaInstaller)
#   ORVANTA_WEB_PACKAGE_FILE   the web tuner's zip (tools/package.sh web), beside the .deb

set (ORVANTA_PACKAGE_NAME "orvanta")
set (ORVANTA_PACKAGE_DIR "${CMAKE_BINARY_DIR}/packages")
set (ORVANTA_WEB_PACKAGE_FILE "${ORVANTA_PACKAGE_DIR}/${ORVANTA_PRODUCT_NAME}-${PROJECT_VERSION}-web.zip")

if (WIN32)
    set (ORVANTA_PACKAGE_FILE_NAME "${ORVANTA_PRODUCT_NAME}-${PROJECT_VERSION}-windows-x64")
    set (ORVANTA_PACKAGE_FILE "${ORVANTA_PACKAGE_DIR}/${ORVANTA_PACKAGE_FILE_NAME}.zip")
    set (ORVANTA_INSTALLER_FILE "${ORVANTA_PACKAGE_DIR}/${ORVANTA_PACKAGE_FILE_NAME}-setup.exe")
    return()
endif()

# Debian's own name for the machine, as CPack's DEB generator would ask dpkg
# for it; asked here, so that the file's name is known before CPack runs. A
# cross-build asks for the name of the machine it builds for, from its
# multiarch triple (aarch64-linux-gnu is arm64).
set (ORVANTA_DEB_RELEASE 1)
if (NOT ORVANTA_DEB_ARCHITECTURE)
    if (CMAKE_CROSSCOMPILING)
        find_program (ORVANTA_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
        set (ask_architecture "${ORVANTA_DPKG_ARCHITECTURE}" -t "${CMAKE_LIBRARY_ARCHITECTURE}" -q DEB_HOST_ARCH)
    else()
        find_program (ORVANTA_DPKG dpkg REQUIRED)
        set (ask_architecture "${ORVANTA_DPKG}" --print-architecture)
    endif()
    execute_process (COMMAND ${ask_architecture}
                     OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                     ERROR_QUIET
                     COMMAND_ERROR_IS_FATAL ANY)
    set (ORVANTA_DEB_ARCHITECTURE "${architecture}" CACHE INTERNAL "Debian's name for the target machine")
endif()

set (ORVANTA_PACKAGE_FILE_NAME "${ORVANTA_PACKAGE_NAME}_${PROJECT_VERSION}-${ORVANTA_DEB_RELEASE}_${ORVANTA_DEB_ARCHITECTURE}")
set (ORVANTA_PACKAGE_FILE "${ORVANTA_PACKAGE_DIR}/${ORVANTA_PACKAGE_FILE_NAME}.deb")
