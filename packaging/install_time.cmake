# Run by `cmake --install` (and by CPack): the files that name the installed paths, written
# for the prefix being installed to, then installed.
# Two installs of one build can run at once (to different prefixes): each writes its own.
string(SHA1 stakko_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(stakko_out "${stakko_out}/${stakko_key}")
file(MAKE_DIRECTORY "${stakko_out}")

set(STAKKO_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${STAKKO_INSTALL_GAMESDIR}/stakko")
set(STAKKO_MAN_BACKDROP "${CMAKE_INSTALL_PREFIX}/${STAKKO_INSTALL_PKGDATADIR}/bluewindow.bmp")

# The Exec key: the launcher's absolute path, so the entry works whatever the session's
# PATH (a prefix's games folder is often not on it). A path with a space or another
# character desktop entries reserve is quoted; the four it would need to
# escape inside quotes, and the field-code sign, are refused rather than written wrongly.
if(STAKKO_LAUNCHER MATCHES "[\"`$\\\\%]")
  message(FATAL_ERROR "stakko: cannot name ${STAKKO_LAUNCHER} in a desktop entry; choose another prefix")
endif()
if(STAKKO_LAUNCHER MATCHES "[ \t\n'><~|&;*?#()]")
  set(STAKKO_DESKTOP_EXEC "\"${STAKKO_LAUNCHER}\"")
else()
  set(STAKKO_DESKTOP_EXEC "${STAKKO_LAUNCHER}")
endif()
configure_file("${stakko_pkg_src}/stakko.desktop.in" "${stakko_out}/${STAKKO_APP_ID}.desktop" @ONLY)

# Manual pages are installed compressed, as Debian wants them; -n keeps the file's name
# and time out of the archive so that the same source makes the same bytes.
# In roff a plain - is a hyphen; a path's is a minus sign, so that it can be copied.
string(REPLACE "-" "\\-" STAKKO_MAN_BACKDROP "${STAKKO_MAN_BACKDROP}")
foreach(page stakko.6 stakko-snapshot.1)
  configure_file("${stakko_pkg_src}/${page}.in" "${stakko_out}/${page}" @ONLY)
  execute_process(COMMAND gzip -9n -c "${stakko_out}/${page}"
                  OUTPUT_FILE "${stakko_out}/${page}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications"
     TYPE FILE FILES "${stakko_out}/${STAKKO_APP_ID}.desktop")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6"
     TYPE FILE FILES "${stakko_out}/stakko.6.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1"
     TYPE FILE FILES "${stakko_out}/stakko-snapshot.1.gz")
