# What `cmake --install` puts where, and the packages CPack makes of it:
#   Linux:   cpack -G DEB  ->  orvanta_<version>-1_amd64.deb
#   Windows: cpack -G ZIP  ->  Orvanta-<version>-windows-x64.zip
#            and makensis  ->  Orvanta-<version>-windows-x64-setup.exe (OrvantaInstaller)
# tools/package.sh runs them. The packaging data lives in packaging/; the
# packages' names and folder are in OrvantaPackageFiles.

include (OrvantaPackageFiles)

set (ORVANTA_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set (ORVANTA_APP_ID "org.orvanta.Orvanta")
set (ORVANTA_PACKAGE_CONTACT "${ORVANTA_COMPANY_NAME} <${ORVANTA_COMPANY_EMAIL}>")

set (CPACK_PACKAGE_NAME "${ORVANTA_PACKAGE_NAME}")
set (CPACK_PACKAGE_VENDOR "${ORVANTA_COMPANY_NAME}")
set (CPACK_PACKAGE_CONTACT "${ORVANTA_PACKAGE_CONTACT}")
set (CPACK_PACKAGE_HOMEPAGE_URL "${ORVANTA_COMPANY_WEBSITE}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DIRECTORY "${ORVANTA_PACKAGE_DIR}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "chromatic tuner for instruments and voice")
set (CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set (CPACK_STRIP_FILES ON)
set (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set (CPACK_DEBIAN_PACKAGE_RELEASE "${ORVANTA_DEB_RELEASE}")

# The packaging files that name the version are configured from VERSION
# (packaging/*.in); the release notes are written by hand, so a version
# without its entry in them stops the configure step instead of shipping.
file (STRINGS "${ORVANTA_PACKAGING_DIR}/changelog" orvanta_changelog_head LIMIT_COUNT 1)
if (NOT orvanta_changelog_head MATCHES "^Orvanta ${PROJECT_VERSION} ")
    message (FATAL_ERROR "packaging/changelog starts with \"${orvanta_changelog_head}\", not with an entry for ${PROJECT_VERSION}")
endif()

function (orvanta_configure_packaging_file name output_var)
    set (output "${CMAKE_BINARY_DIR}/packaging/${name}")
    configure_file ("${ORVANTA_PACKAGING_DIR}/${name}.in" "${output}" @ONLY)
    set (${output_var} "${output}" PARENT_SCOPE)
endfunction()

if (WIN32)
    #==========================================================================
    # One zip with everything at its top level: the program, the VST3 bundle
    # when the build makes one, the licence and a README for Windows users,
    # both with Windows line ends. They form a component of their own, so the
    # zip holds only these, laid out as a user unpacks them.
    install (PROGRAMS "$<TARGET_FILE:Orvanta_Standalone>" DESTINATION . COMPONENT windows_zip)

    # OPTIONAL lets the zip be made from the program alone while the plugin
    # does not link; package.zip still fails then, since the build has the
    # target and the zip lacks its bundle.
    if (TARGET Orvanta_VST3)
        install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanta_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
                 DESTINATION . COMPONENT windows_zip USE_SOURCE_PERMISSIONS OPTIONAL)
    endif()

    orvanta_configure_packaging_file (windows/README.txt windows_readme)

    foreach (source "${CMAKE_SOURCE_DIR}/LICENSE" "${windows_readme}")
        get_filename_component (name "${source}" NAME)
        file (READ "${source}" text)
        string (REPLACE "\r\n" "\n" text "${text}")
        string (REPLACE "\n" "\r\n" text "${text}")
        file (WRITE "${CMAKE_BINARY_DIR}/packaging/windows/${name}" "${text}")
        install (FILES "${CMAKE_BINARY_DIR}/packaging/windows/${name}" DESTINATION . COMPONENT windows_zip)
    endforeach()

    set (CPACK_GENERATOR ZIP)
    set (CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set (CPACK_COMPONENTS_ALL windows_zip)
    set (CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set (CPACK_PACKAGE_FILE_NAME "${ORVANTA_PACKAGE_FILE_NAME}")
    set (CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
    set (CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The Release build carries no debug information, and the host's strip
    # may not know the PE format: the zip holds the executable as tested.
    set (CPACK_STRIP_FILES OFF)
    include (CPack)

    # The installer packs the same files.
    include (OrvantaInstaller)
    return()
endif()

if (NOT (UNIX AND NOT APPLE))
    return()
endif()

#==============================================================================
# Linux: the two programs, their man pages, the menu entry, the icons, the
# AppStream metainfo and the documentation Debian asks for. The plugin
# bundles' install rules come with their formats (OrvantaPluginFormats).
include (GNUInstallDirs)

install (TARGETS orvanta-analyze RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Debian's hardening link flags for what the package installs; they change
# only how these few binaries are linked, not how anything is compiled.
foreach (target Orvanta_Standalone orvanta-analyze Orvanta_VST3 Orvanta_LV2)
    if (TARGET ${target})
        target_link_options (${target} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
    endif()
endforeach()

# The plugin bundles are installed as folders, which `cmake --install
# --strip` (and CPack's stripping) would pass by; their shared objects are
# stripped here as Debian's tools strip a shared library.
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        file (GLOB_RECURSE plugin_objects
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/Orvanta.vst3/*.so\"
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/Orvanta.lv2/*.so\")
        foreach (object IN LISTS plugin_objects)
            execute_process (COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                     --strip-unneeded \"\${object}\"
                             COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

find_program (ORVANTA_RSVG_CONVERT rsvg-convert REQUIRED)
find_program (ORVANTA_GZIP gzip REQUIRED)

set (generated "${CMAKE_BINARY_DIR}/packaging")
set (icon_svg "${CMAKE_SOURCE_DIR}/app/OrvantaIcon.svg")
set (generated_files)

# The pixel sizes of the icon theme's fixed-size folders, drawn from the SVG.
foreach (size 48 128 256)
    set (png "${generated}/icons/${size}x${size}/${ORVANTA_APP_ID}.png")
    add_custom_command (OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${generated}/icons/${size}x${size}"
        COMMAND "${ORVANTA_RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${icon_svg}"
        DEPENDS "${icon_svg}"
        COMMENT "Drawing the ${size} px icon"
        VERBATIM)
    list (APPEND generated_files "${png}")
    install (FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

install (FILES "${icon_svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
         RENAME "${ORVANTA_APP_ID}.svg")

# gzip -n leaves out the name and time stamp, so the same input always
# makes the same package.
function (orvanta_gzip_for_install source output destination)
    add_custom_command (OUTPUT "${output}"
        COMMAND "${ORVANTA_GZIP}" -9 -n -c "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM)
    set (generated_files ${generated_files} "${output}" PARENT_SCOPE)
    install (FILES "${output}" DESTINATION "${destination}")
endfunction()

file (MAKE_DIRECTORY "${generated}/man" "${generated}/doc")
foreach (page orvanta.1 orvanta-analyze.1)
    orvanta_configure_packaging_file (man/${page} configured_page)
    orvanta_gzip_for_install ("${configured_page}" "${generated}/man/${page}.gz" "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()

set (doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
orvanta_configure_packaging_file (changelog.Debian debian_changelog)
orvanta_gzip_for_install ("${ORVANTA_PACKAGING_DIR}/changelog" "${generated}/doc/changelog.gz" "${doc_dir}")
orvanta_gzip_for_install ("${debian_changelog}" "${generated}/doc/changelog.Debian.gz" "${doc_dir}")
install (FILES "${ORVANTA_PACKAGING_DIR}/copyright" DESTINATION "${doc_dir}")

add_custom_target (OrvantaPackagingData ALL DEPENDS ${generated_files})

install (FILES "${ORVANTA_PACKAGING_DIR}/${ORVANTA_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
orvanta_configure_packaging_file (${ORVANTA_APP_ID}.metainfo.xml metainfo)
install (FILES "${metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The lintian tags this package is known to raise, each with its reason,
# where lintian reads them from the installed package.
install (FILES "${ORVANTA_PACKAGING_DIR}/${ORVANTA_PACKAGE_NAME}.lintian-overrides"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${ORVANTA_PACKAGE_NAME}")

#==============================================================================
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ORVANTA_DEB_ARCHITECTURE}")
set (CPACK_DEBIAN_FILE_NAME "${ORVANTA_PACKAGE_FILE_NAME}.deb")
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANTA_PACKAGE_CONTACT}")
set (CPACK_DEBIAN_PACKAGE_SECTION "sound")
set (CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_COMPANY_WEBSITE}")
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the rest.
set (CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Orvanta listens to one channel of live audio, finds the pitch with a YIN
estimator and shows the nearest note, a curved -50..+50 cent gauge with an
indicator ball, and the deviation in cents or the frequency in hertz. The
reference A4 can be set from 410 to 480 Hz.
.
The package holds the standalone tuner for ALSA and JACK, the tuner as a
VST3 and an LV2 plugin, and orvanta-analyze, which prints the tuner's
readings for a recording.")

# Depends from what the binaries link, as dpkg-shlibdeps finds it; the app
# links libjack, so JACK's library comes in the way every Debian JACK
# program gets it.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross-build links the sysroot's libraries, where dpkg-shlibdeps is sent
# to find them and their packages' symbols and shlibs files beside them
# (tools/arm64-sysroot.sh); tools/package.sh names the target's architecture.
if (CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT)
    set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        "${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}"
        "${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()

include (CPack)
