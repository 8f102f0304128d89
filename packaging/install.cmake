# Installing the program as a Linux game, and the Debian package made from the same rules
# (`cmake --install build --prefix P`, `make package`). Included from the root
# CMakeLists.txt once the program's targets exist.
#
#   P/games/stakko                       the launcher (runs the program in the state folder)
#   P/lib/games/stakko/stakko            the program, out of PATH's way
#   P/lib/games/stakko/stakko-raise      the launcher's helper for a second start
#   P/bin/stakko-snapshot                the offscreen snapshot tool
#   P/share/stakko/bluewindow.bmp        the backdrop
#   P/share/applications/ID.desktop      the menu entry
#   P/share/icons/hicolor/NxN/apps/ID.png  icons made from the program's own picture
#   P/share/metainfo/ID.metainfo.xml     AppStream metadata
#   P/share/man/man6/stakko.6.gz, P/share/man/man1/stakko-snapshot.1.gz
#   P/share/doc/stakko/copyright, changelog.gz

# A Windows build has its own package, the zip beside the exe.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

set(STAKKO_HOMEPAGE "https://github.com/stakko/stakko")
# The README's screenshot as the tagged release publishes it.
set(STAKKO_SCREENSHOT_URL
    "https://raw.githubusercontent.com/stakko/stakko/v${PROJECT_VERSION}/docs/screen.png")
# The day this version was released: the metadata's release entry, the manual pages
# and the package's changelog. Set with the version in the root CMakeLists.txt.
set(STAKKO_RELEASE_DATE "2026-12-22")
set(STAKKO_MAINTAINER "The Stakko developers <stakko@users.noreply.github.com>")

# Debian keeps a game's commands in games/ and its private programs in lib/games/.
set(STAKKO_INSTALL_GAMESDIR "games" CACHE STRING "Where the stakko command goes, under the prefix")
set(STAKKO_INSTALL_PROGRAMDIR "lib/games/stakko" CACHE STRING "Where the program itself goes, under the prefix")
set(STAKKO_INSTALL_PKGDATADIR "${CMAKE_INSTALL_DATADIR}/stakko")
foreach(dir STAKKO_INSTALL_GAMESDIR STAKKO_INSTALL_PROGRAMDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    # The launcher finds the program and the backdrop relative to itself.
    message(FATAL_ERROR "${dir} must be relative to the install prefix, not ${${dir}}")
  endif()
endforeach()

# Packages want directories any user can read, whatever the umask of whoever builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(stakko_pkg_src ${CMAKE_CURRENT_LIST_DIR})
set(stakko_pkg_bin ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${stakko_pkg_bin})

# The program, the snapshot tool, the launcher, the backdrop.

install(TARGETS stakko stakko-raise RUNTIME DESTINATION ${STAKKO_INSTALL_PROGRAMDIR})
install(TARGETS stakko-snapshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(RELATIVE_PATH STAKKO_LAUNCHER_TO_PROGRAM
     /prefix/${STAKKO_INSTALL_GAMESDIR} /prefix/${STAKKO_INSTALL_PROGRAMDIR}/stakko)
file(RELATIVE_PATH STAKKO_LAUNCHER_TO_RAISE
     /prefix/${STAKKO_INSTALL_GAMESDIR} /prefix/${STAKKO_INSTALL_PROGRAMDIR}/stakko-raise)
file(RELATIVE_PATH STAKKO_LAUNCHER_TO_BACKDROP
     /prefix/${STAKKO_INSTALL_GAMESDIR} /prefix/${STAKKO_INSTALL_PKGDATADIR}/bluewindow.bmp)
configure_file(${stakko_pkg_src}/stakko.in ${stakko_pkg_bin}/launcher/stakko @ONLY)
install(PROGRAMS ${stakko_pkg_bin}/launcher/stakko DESTINATION ${STAKKO_INSTALL_GAMESDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/bluewindow.bmp DESTINATION ${STAKKO_INSTALL_PKGDATADIR})

# The icons (packaging/icons.cmake).
foreach(size ${STAKKO_ICON_SIZES})
  install(FILES ${stakko_icon_dir}/${size}/${STAKKO_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

configure_file(${stakko_pkg_src}/stakko.metainfo.xml.in
               ${stakko_pkg_bin}/${STAKKO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${stakko_pkg_bin}/${STAKKO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The copyright file in Debian's machine-readable format, made from LICENSE so the two
# cannot drift apart.
configure_file(${stakko_pkg_src}/copyright.cmake.in ${stakko_pkg_bin}/copyright.cmake @ONLY)
add_custom_command(
  OUTPUT ${stakko_pkg_bin}/doc/copyright
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${stakko_pkg_bin}/doc/copyright
          -P ${stakko_pkg_bin}/copyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${stakko_pkg_bin}/copyright.cmake
  VERBATIM)
# A native package's changelog: one entry for this version.
execute_process(COMMAND date -u -R -d "${STAKKO_RELEASE_DATE} 00:00:00 UTC"
                OUTPUT_VARIABLE STAKKO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${stakko_pkg_src}/changelog.in ${stakko_pkg_bin}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${stakko_pkg_bin}/doc/changelog.gz
  COMMAND gzip -9n -c ${stakko_pkg_bin}/doc/changelog > ${stakko_pkg_bin}/doc/changelog.gz
  DEPENDS ${stakko_pkg_bin}/doc/changelog)
add_custom_target(stakko_docs ALL DEPENDS ${stakko_pkg_bin}/doc/copyright ${stakko_pkg_bin}/doc/changelog.gz)
install(FILES ${stakko_pkg_bin}/doc/copyright ${stakko_pkg_bin}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry and the manual pages name installed paths, and the prefix is known
# only when installing (`cmake --install --prefix`), so they are written then.
set(stakko_install_vars
    STAKKO_APP_ID PROJECT_VERSION STAKKO_RELEASE_DATE STAKKO_INSTALL_GAMESDIR
    STAKKO_INSTALL_PKGDATADIR CMAKE_INSTALL_DATADIR CMAKE_INSTALL_MANDIR stakko_pkg_src)
set(stakko_install_code "set(stakko_out [[${stakko_pkg_bin}/installed]])\n")
foreach(var ${stakko_install_vars})
  string(APPEND stakko_install_code "set(${var} [[${${var}}]])\n")
endforeach()
install(CODE "${stakko_install_code}include([[${stakko_pkg_src}/install_time.cmake]])")

# The Debian package: `make package`.

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TXZ)
# `make package_source`: the sources, without what builds and runs leave behind.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/run/")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The Stakko developers")
set(CPACK_PACKAGE_CONTACT ${STAKKO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "playing screen of a falling-block puzzle game")
# Debian shows the description as written: lines under 80 characters, " ." between paragraphs.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Stakko draws the playing screen of a falling-block puzzle game in a window:\n"
  "a board of ten columns by eighteen rows of small lit 3D blocks, each with its\n"
  "own colour, in front of a large textured backdrop, with the title and a panel\n"
  "for the score, the lines, the level and the next piece.\n"
  "\n"
  "It shows the screen without play: at start-up every cell gets a random colour\n"
  "and is shown or hidden at random. Releasing Esc closes the window. Each run\n"
  "writes a log with its statistics (frames drawn, frame rate, triangles) in\n"
  "~/.local/state/stakko.\n"
  "\n"
  "The package also holds stakko-snapshot, which renders the same screen\n"
  "offscreen into a PNG file, with no display needed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The DEB generator's own prefix is /usr, and it stages the install with DESTDIR, so what
# install_time.cmake writes names /usr, not the staging folder (the package test checks it).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${STAKKO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the screen's "Verdana" resolves to through fontconfig: DejaVu Sans, and its
# bold oblique for the title and the panel, which only the extra package holds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross-built package (make package-arm64) is the target's, and so are its Depends:
# dpkg-shlibdeps looks for the libraries in the sysroot's folders, asks the sysroot's own
# dpkg database which package holds each (scripts/make-sysroot.sh), and reads them with
# the target's objdump.
if(CMAKE_CROSSCOMPILING AND STAKKO_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${STAKKO_DEBIAN_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ${CMAKE_SYSROOT}/lib/${STAKKO_TARGET_TRIPLET} ${CMAKE_SYSROOT}/usr/lib/${STAKKO_TARGET_TRIPLET})
  file(WRITE ${stakko_pkg_bin}/cpack_cross.cmake
       "set(ENV{DPKG_ADMINDIR} [[${CMAKE_SYSROOT}/var/lib/dpkg]])\n"
       "set(ENV{DEB_HOST_ARCH} [[${STAKKO_DEBIAN_ARCH}]])\n")
  set(CPACK_PROJECT_CONFIG_FILE ${stakko_pkg_bin}/cpack_cross.cmake)
endif()
include(CPack)

# The install rules into a scratch prefix, and the installed program started as the menu
# and a terminal start it.
if(NOT STAKKO_BUILD_TESTS)
  return()
endif()
add_test(NAME Install.FilesValidateAndTheMenuEntryRunsInTheStateFolder
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                 ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${STAKKO_APP_ID}
                 $<TARGET_FILE:stakko_startup_listener>)
set_tests_properties(Install.FilesValidateAndTheMenuEntryRunsInTheStateFolder
                     PROPERTIES LABELS "install;window" TIMEOUT 180)
# The Debian package made from the same rules. A sanitized build is no package.
if(NOT STAKKO_SANITIZE)
  add_test(NAME Package.DebHoldsTheInstalledFilesAndPassesLintian
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package_test.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${STAKKO_APP_ID} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set_tests_properties(Package.DebHoldsTheInstalledFilesAndPassesLintian
                       PROPERTIES LABELS package TIMEOUT 300)
endif()
