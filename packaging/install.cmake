# Installed layout: the program's directory under <prefix>/lib/duomira (executables, Models/,
# Textures/, the help file), a duomira link in <prefix>/bin, a desktop entry and an icon.
include(GNUInstallDirs)
set(DUOMIRA_INSTALL_DIR lib/duomira)

install(TARGETS duomira duomira-snapshot RUNTIME DESTINATION ${DUOMIRA_INSTALL_DIR})
install(DIRECTORY ${DUOMIRA_DATA_DIR}/Models ${DUOMIRA_DATA_DIR}/Textures DESTINATION ${DUOMIRA_INSTALL_DIR})
install(FILES ${DUOMIRA_DATA_DIR}/DuomiraHelp.html DESTINATION ${DUOMIRA_INSTALL_DIR})
foreach(link duomira duomira-snapshot)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK ../${DUOMIRA_INSTALL_DIR}/${link} \"\${bin}/${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${link} -> ../${DUOMIRA_INSTALL_DIR}/${link}\")
  ")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/duomira.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/duomira.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
