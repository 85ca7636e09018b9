# Install rules: the program, its desktop entries (the basket, and the opener of saved links), icons, AppStream metainfo, manual pages, licence and changelog.
include(GNUInstallDirs)

set(DROPBASKET_RELEASE_DATE "2026-12-16" CACHE STRING "Date of this release in the metainfo file and the manual page")
set(DROPBASKET_APPSTREAM_ID "org.example.dropbasket")
configure_file(${PROJECT_SOURCE_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/dropbasket.1.in ${PROJECT_BINARY_DIR}/data/dropbasket.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/dropbasket.zh_CN.1.in ${PROJECT_BINARY_DIR}/data/zh_CN/dropbasket.1 @ONLY)

# Debian's forms: a machine-readable copyright file whose licence text is LICENSE's, and a changelog
# dated with the release.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" licence_start)
string(SUBSTRING "${licence}" ${licence_start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " DROPBASKET_LICENSE_TEXT " ${licence}")
configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in ${PROJECT_BINARY_DIR}/data/copyright @ONLY)
set(DROPBASKET_PACKAGE_REVISION 1)
set(DROPBASKET_PACKAGE_VERSION ${PROJECT_VERSION}-${DROPBASKET_PACKAGE_REVISION})
execute_process(COMMAND date -u -R -d "${DROPBASKET_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE DROPBASKET_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.Debian.in ${PROJECT_BINARY_DIR}/data/changelog.Debian @ONLY)

# Manual pages and the changelog are installed compressed, without names or times in the
# gzip header so that the same sources give the same package.
set(compressed_docs "")
foreach(doc dropbasket.1 zh_CN/dropbasket.1 changelog.Debian)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/data/${doc}.gz
    COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/data/${doc}
    DEPENDS ${PROJECT_BINARY_DIR}/data/${doc}
    COMMENT "Compressing ${doc}")
  list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/data/${doc}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

install(TARGETS dropbasket RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded by the program, never run: not executable, as Debian wants its shared objects.
install(TARGETS dropbasket-commands dropbasket-recent dropbasket-window LIBRARY DESTINATION ${DROPBASKET_MODULE_INSTALL_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The second entry opens the links the basket saves (.url) when they are double-clicked.
install(FILES ${PROJECT_SOURCE_DIR}/data/dropbasket.desktop ${PROJECT_SOURCE_DIR}/data/dropbasket-open-url.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/dropbasket.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/dropbasket-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dropbasket.png)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/data/dropbasket.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/data/zh_CN/dropbasket.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
# Debian's names for the licence and the changelog; other systems find them in the same folder.
install(FILES ${PROJECT_BINARY_DIR}/data/copyright ${PROJECT_BINARY_DIR}/data/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
