# The Windows installer, Orvanta-<version>-windows-x64-setup.exe, made by
# NSIS's makensis (Debian's nsis package) beside the zip: the target
# OrvantaInstaller installs the zip's files (the windows_zip component of
# OrvantaPackaging) into a folder of its own and packs them with
# packaging/windows/Orvanta.nsi.in, configured here with the names and the
# version the rest of the build uses (the four-part version is the one the
# executable's resources carry, from OrvantaWindows). tools/package.sh
# installer builds it.

find_program (ORVANTA_MAKENSIS makensis)

set (ORVANTA_INSTALLER_FILES_DIR "${CMAKE_BINARY_DIR}/packaging/windows/installer-files")
get_target_property (ORVANTA_INSTALLER_ICON Orvanta JUCE_ICON_FILE)
set (ORVANTA_INSTALLER_VST3_DEFINE "")
if (TARGET Orvanta_VST3)
    set (ORVANTA_INSTALLER_VST3_DEFINE "!define HAVE_VST3")
endif()

set (orvanta_installer_script "${CMAKE_BINARY_DIR}/packaging/windows/Orvanta.nsi")
configure_file ("${ORVANTA_PACKAGING_DIR}/windows/Orvanta.nsi.in" "${orvanta_installer_script}" @ONLY)

if (NOT ORVANTA_MAKENSIS)
    add_custom_target (OrvantaInstaller
        COMMAND "${CMAKE_COMMAND}" -E echo "No makensis: tools/install-deps.sh --windows installs nsis."
        COMMAND "${CMAKE_COMMAND}" -E false
        VERBATIM)
    return()
endif()

# makensis prints the installer's path as 'Output: "<path>"', which
# tools/package.sh reports.
add_custom_target (OrvantaInstaller
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVANTA_INSTALLER_FILES_DIR}"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --component windows_zip
                               --prefix "${ORVANTA_INSTALLER_FILES_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORVANTA_PACKAGE_DIR}"
    COMMAND "${ORVANTA_MAKENSIS}" -V3 -INPUTCHARSET UTF8 "${orvanta_installer_script}"
    COMMENT "Making ${ORVANTA_INSTALLER_FILE}"
    VERBATIM)
add_dependencies (OrvantaInstaller Orvanta_Standalone)
if (TARGET Orvanta_VST3)
    add_dependencies (OrvantaInstaller Orvanta_VST3)
endif()
