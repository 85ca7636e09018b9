# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does it), with the
# dependencies found from the shared libraries the program links.
set(CPACK_PACKAGE_NAME dropbasket)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision: the version of its changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DROPBASKET_PACKAGE_REVISION})
set(CPACK_PACKAGE_VENDOR "dropbasket developers")
set(CPACK_PACKAGE_CONTACT "dropbasket developers <dev@dropbasket.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drop basket that saves what is dragged or pasted onto it as files")
set(CPACK_PACKAGE_DESCRIPTION "A small always-on-top basket: text, web selections, links, pictures and files
dragged onto it or pasted into it are written as files into the folder of the
current save target, never overwriting anything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DROPBASKET_PRODUCT_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Chinese (question box buttons, edit menus) come from Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# xdg-open opens the target folder and the saved links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
