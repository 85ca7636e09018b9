# Install rules: the program, its desktop entry, icons, AppStream metainfo, manual page and licence.
include(GNUInstallDirs)

set(DROPBASKET_RELEASE_DATE "2026-12-16" CACHE STRING "Date of this release in the metainfo file and the manual page")
set(DROPBASKET_APPSTREAM_ID "org.example.dropbasket")
configure_file(${PROJECT_SOURCE_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/dropbasket.1.in ${PROJECT_BINARY_DIR}/data/dropbasket.1 @ONLY)

install(TARGETS dropbasket RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/dropbasket.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/data/${DROPBASKET_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/dropbasket.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/dropbasket-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dropbasket.png)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/data/dropbasket.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's name for the licence file; other systems find it in the same folder.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
