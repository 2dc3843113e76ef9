# Installation of what goes beside the programs (manual pages, bash
# completion, AppStream metainfo, the package's copyright and changelog) and
# the Debian package made from all of it:
#
#   cmake --preset package && cmake --build --preset package
#   cd build/package && cpack -G DEB        # zorvel_<version>_amd64.deb
#
# (scripts/make-package.sh does these steps.) The dependencies are worked out
# from the shared libraries the programs link (dpkg-shlibdeps, in dpkg-dev),
# plus the Qt platform plugins, which the viewer loads at run time. The
# desktop, MIME and icon caches are renewed by dpkg's triggers on install and
# removal; the package has no maintainer scripts.

set(ZORVEL_HOMEPAGE "https://github.com/brantlow/zorvel" CACHE STRING "The project's home page")
set(ZORVEL_SCREENSHOT_URL "https://raw.githubusercontent.com/brantlow/zorvel/main/docs/screenshot.png"
    CACHE STRING "Where the screenshot of the metainfo (docs/screenshot.png) is published")
set(ZORVEL_SCREENSHOT_WIDTH 1360)
set(ZORVEL_SCREENSHOT_HEIGHT 1020)

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(gen ${PROJECT_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${gen})

# The metainfo's id names it; the launchable is the desktop entry.
configure_file(${dist}/zorvel.metainfo.xml.in ${gen}/org.brantlow.Zorvel.metainfo.xml @ONLY)
install(FILES ${gen}/org.brantlow.Zorvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog carry the version and are installed
# compressed, as Debian's policy has it (gzip -n: no time stamp inside).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(compressed)
foreach(page zorvel.1 zorvel-cli.1 changelog)
    configure_file(${dist}/${page} ${gen}/${page} @ONLY)
    add_custom_command(OUTPUT ${gen}/${page}.gz
        COMMAND ${GZIP_EXECUTABLE} -9nc ${gen}/${page} > ${gen}/${page}.gz
        DEPENDS ${gen}/${page}
        COMMENT "Compressing ${page}" VERBATIM)
    list(APPEND compressed ${gen}/${page}.gz)
endforeach()
add_custom_target(zorvel_dist_files ALL DEPENDS ${compressed})
install(FILES ${gen}/zorvel.1.gz ${gen}/zorvel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${dist}/zorvel-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zorvel-cli)
install(FILES ${dist}/copyright ${gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvel)

set(CPACK_PACKAGE_NAME zorvel)
set(CPACK_PACKAGE_VENDOR Brantlow)
set(CPACK_PACKAGE_CONTACT "Brantlow <zorvel@brantlow.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the Gaussian mixture densities of HTK acoustic models")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvel shows the models of HTK HMM definition files (hmmdefs) as speech\n"
    "recognisers build them: every emitting state of the chosen model is drawn\n"
    "as grey-shaded density images, one strip per feature dimension, with ticks\n"
    "at the component means. Workspaces remember the open files, models and\n"
    "windows. The command-line tool zorvel-cli gives the same reading, analysis\n"
    "and page rendering to scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORVEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
