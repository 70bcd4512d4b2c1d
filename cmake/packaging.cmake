# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Installing like any desktop program (menu entry, icons, man pages, AppStream metadata, the
# copyright and the third-party notices) and the Debian package.
# The PNG icons are rendered in advance by packaging/icons/render.sh and kept in the tree, so
# the build needs no SVG renderer.
include(GNUInstallDirs)

set(VOK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
cmake_path(NORMAL_PATH VOK_PACKAGING_DIR)

# vok_compressed(FILE OUT): OUT names what goes into the package for FILE, FILE.gz made by the
# build where there is gzip (as Debian keeps man pages and changelogs), else FILE itself.
function(vok_compressed file out)
    if(VOK_GZIP)
        add_custom_command(OUTPUT ${file}.gz
            COMMAND ${VOK_GZIP} -9 -n -f -k ${file}
            # gzip gives the copy its source's time; the build wants it newer.
            COMMAND ${CMAKE_COMMAND} -E touch ${file}.gz
            DEPENDS ${file}
            VERBATIM)
        set(${out} ${file}.gz PARENT_SCOPE)
    else()
        set(${out} ${file} PARENT_SCOPE)
    endif()
endfunction()

if(UNIX AND NOT APPLE)
    set(vok_man_pages vok8150-sim.1)
    if(VOK_BUILD_GUI)
        list(PREPEND vok_man_pages vok8150-config.1)

        install(FILES ${VOK_PACKAGING_DIR}/vok8150-config.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        foreach(size 16 32 48 64 128 256)
            install(FILES ${VOK_PACKAGING_DIR}/icons/${size}x${size}/vok8150-config.png
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        install(FILES ${VOK_PACKAGING_DIR}/icons/vok8150-config.svg
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
        # What software centres show; it names the menu entry above as its launchable.
        install(FILES ${VOK_PACKAGING_DIR}/io.github.vok8150.config.metainfo.xml
                DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    endif()

    # The man pages name the hot-key letters of this build. They go in compressed, as Debian
    # keeps them; without gzip they go in as they are.
    find_program(VOK_GZIP gzip)
    set(vok_man_files)
    foreach(page IN LISTS vok_man_pages)
        set(plain ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
        configure_file(${VOK_PACKAGING_DIR}/${page} ${plain} @ONLY)
        vok_compressed(${plain} packaged)
        list(APPEND vok_man_files ${packaged})
    endforeach()
    add_custom_target(vok_man_pages ALL DEPENDS ${vok_man_files})
    install(FILES ${vok_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # The documentation folder as Debian has it: the machine-readable copyright (the licence texts
    # are Debian's own, in /usr/share/common-licenses), the package's changelog compressed the
    # way lintian wants it, and the notices of the third-party software the programs use.
    set(vok_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vok8150-config)
    set(vok_changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian)
    configure_file(${VOK_PACKAGING_DIR}/changelog ${vok_changelog} COPYONLY)
    vok_compressed(${vok_changelog} vok_changelog)
    add_custom_target(vok_changelog ALL DEPENDS ${vok_changelog})
    install(FILES ${VOK_PACKAGING_DIR}/copyright ${PROJECT_SOURCE_DIR}/docs/third-party.md
            DESTINATION ${vok_doc_dir})
    install(FILES ${vok_changelog} DESTINATION ${vok_doc_dir})
    install(FILES ${VOK_PACKAGING_DIR}/vok8150-config.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vok8150-config)
endif()

# Debian package: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME vok8150-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ВОК-8150 configurator developers")
set(VOK_PACKAGE_MAINTAINER "ВОК-8150 configurator developers <vok8150-config@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name <e-mail>")
set(CPACK_PACKAGE_CONTACT ${VOK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the ВОК-8150 measurer-regulator")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop program that reads, edits and writes the configuration of the\n"
    "ВОК-8150 panel measurer-regulator over a Modbus RTU serial line (an RS-485\n"
    "adapter): input type, set points and relays, display and current output,\n"
    "address, speed and password. It also shows the live measured value.\n"
    "The package includes vok8150-sim, a simulated instrument for trying the\n"
    "configurator without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the package's own changes raise it, a new program version starts again at
# 1. The top entry of packaging/changelog names the same version (scripts/test-package.sh checks).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Run-time dependencies come from dpkg-shlibdeps on the installed programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs (the file dialogs, the buttons of the questions) in Russian; without it they
# are English and everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
