# What `cmake --install` puts in place: the program, and what a desktop needs to list it in its
# menu with its icon, to show its manual page and to describe it in a software centre.
include(GNUInstallDirs)

# The desktop program only: the web build's page is served, not installed.
if(TARGET divesim AND DIVESIM_BUILD_DESKTOP AND NOT EMSCRIPTEN)
  install(TARGETS divesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(${PROJECT_SOURCE_DIR}/data/divesim.1.in ${PROJECT_BINARY_DIR}/data/divesim.1
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/divesim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
