# What `cmake --install` puts in place: the program, and what a desktop needs to list it in its
# menu with its icon, to show its manual page and to describe it in a software centre; and in
# share/doc/divesim its copyright and changelog as Debian wants them.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)

# The desktop program only: the web build's page is served, not installed.
if(TARGET divesim AND DIVESIM_BUILD_DESKTOP AND NOT EMSCRIPTEN)
  install(TARGETS divesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped program (the package's) loses the compiler's note too, as Debian strips programs.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/divesim\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

  set(data ${PROJECT_BINARY_DIR}/data)
  configure_file(${PROJECT_SOURCE_DIR}/data/divesim.1.in ${data}/divesim.1 @ONLY)
  divesim_debian_copyright(${data}/copyright)
  # The package is made here, with its sources, so Debian calls it native: its one changelog is
  # changelog.gz (a package of someone else's program would add changelog.Debian.gz).
  divesim_debian_changelog(${data}/changelog)
  divesim_gzip(${data}/divesim.1 ${data}/divesim.1.gz)
  divesim_gzip(${data}/changelog ${data}/changelog.gz)
  add_custom_target(divesim_installed_docs ALL DEPENDS ${data}/divesim.1.gz ${data}/changelog.gz)

  install(FILES ${data}/divesim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${data}/copyright ${data}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/divesim.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Where the program looks for them: ../share/divesim/lessons from its own folder.
  install(FILES ${DIVESIM_LESSONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/divesim/lessons)
endif()
