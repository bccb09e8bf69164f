# Installed layout: the program's directory under <prefix>/lib/duomira (executables, Models/,
# Textures/, the help file) with links in <prefix>/bin, and under <prefix>/share the desktop
# entry, the MIME types it opens, the thumbnailer entry for them, the AppStream metadata, the
# icon (SVG and PNG renderings), the manual pages, and the copyright and changelog. packaging/deb.cmake packs the same layout.
include(GNUInstallDirs)
set(DUOMIRA_INSTALL_DIR lib/duomira)
set(DUOMIRA_APP_ID org.duomira.Duomira)
# The programs a user runs: each is installed, linked into bin and has packaging/man/<name>.1.
set(DUOMIRA_PROGRAMS duomira duomira-snapshot duomira-import duomira-thumbnailer)

install(TARGETS ${DUOMIRA_PROGRAMS} RUNTIME DESTINATION ${DUOMIRA_INSTALL_DIR})
install(DIRECTORY ${DUOMIRA_DATA_DIR}/Models ${DUOMIRA_DATA_DIR}/Textures DESTINATION ${DUOMIRA_INSTALL_DIR})
install(FILES ${DUOMIRA_DATA_DIR}/DuomiraHelp.html DESTINATION ${DUOMIRA_INSTALL_DIR})
foreach(link ${DUOMIRA_PROGRAMS})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK ../${DUOMIRA_INSTALL_DIR}/${link} \"\${bin}/${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${link} -> ../${DUOMIRA_INSTALL_DIR}/${link}\")
  ")
endforeach()

# Desktop integration.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${DUOMIRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${DUOMIRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/duomira-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME duomira.xml)
# The file manager's thumbnails, for every type the desktop entry opens: its MimeType line, taken
# over as it is.
set(desktop_entry ${CMAKE_SOURCE_DIR}/packaging/${DUOMIRA_APP_ID}.desktop)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${desktop_entry})
file(READ ${desktop_entry} entry_text)
string(REGEX MATCH "\nMimeType=[^\n]*" DUOMIRA_MIME_LINE "${entry_text}")
string(STRIP "${DUOMIRA_MIME_LINE}" DUOMIRA_MIME_LINE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/duomira.thumbnailer.in ${CMAKE_BINARY_DIR}/duomira.thumbnailer @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/duomira.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/duomira.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
include(${CMAKE_SOURCE_DIR}/packaging/icons.cmake)
foreach(size ${DUOMIRA_ICON_SIZES})
  install(FILES ${DUOMIRA_ICON_DIR}/${size}x${size}/apps/duomira.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog, compressed at build time as Debian has them (gzip -n: no name
# or time stamp inside, so the same sources give the same bytes).
set(DUOMIRA_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
set(compressed)
function(duomira_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DUOMIRA_DOC_BUILD_DIR}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
endfunction()
foreach(program ${DUOMIRA_PROGRAMS})
  set(page ${CMAKE_SOURCE_DIR}/packaging/man/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${program} has no manual page: write packaging/man/${program}.1")
  endif()
  duomira_gzip(${page} ${DUOMIRA_DOC_BUILD_DIR}/${program}.1.gz)
  list(APPEND compressed ${DUOMIRA_DOC_BUILD_DIR}/${program}.1.gz)
  install(FILES ${DUOMIRA_DOC_BUILD_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
duomira_gzip(${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${DUOMIRA_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed} ${DUOMIRA_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${DUOMIRA_DOC_BUILD_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/duomira)

include(${CMAKE_SOURCE_DIR}/packaging/deb.cmake)
