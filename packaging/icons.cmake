# The application's icon, cut out of the program's own picture of the board: the
# hicolor icons that packaging/install.cmake installs, and the one the program's window
# carries on X11 (_NET_WM_ICON), compiled into the program from the 64 pixel icon so that
# the window and the menu show the same picture.
#
# The picture comes from stakko-snapshot, which runs the platform layer; so the window's
# icon is not part of the platform layer but a source of the program alone, which the
# desktop backend finds if it is linked (the tools and tests carry none).

set(stakko_pkg_src ${CMAKE_CURRENT_LIST_DIR})
set(stakko_pkg_bin ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${stakko_pkg_bin})

# The screen as stakko-snapshot renders it for seed 1 (the README's screenshot), then a
# square of the board's lower right: five columns by seven rows, cut on the cells' edges,
# scaled to each size the icon theme asks for.
set(STAKKO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(stakko_icon_crop 142 236 107)
add_executable(stakko_make_icons ${stakko_pkg_src}/make_icons.cpp)
target_link_libraries(stakko_make_icons PRIVATE stakko_warnings PkgConfig::STB)
set(stakko_icon_dir ${stakko_pkg_bin}/icons)
set(stakko_icon_files)
foreach(size ${STAKKO_ICON_SIZES})
  list(APPEND stakko_icon_files ${stakko_icon_dir}/${size}/${STAKKO_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${stakko_icon_dir}/screen.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stakko_icon_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/bluewindow.bmp ${stakko_icon_dir}/bluewindow.bmp
  # A sanitized build's leak report is the suite's business, not the icon's. A
  # cross-build's snapshot runs through its emulator (CMake adds it only to a command
  # that starts with the target, as the cutting below does).
  COMMAND ${CMAKE_COMMAND} -E chdir ${stakko_icon_dir}
          ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:stakko-snapshot> --seed 1 --out screen.png
  DEPENDS stakko-snapshot ${PROJECT_SOURCE_DIR}/assets/bluewindow.bmp
  COMMENT "Rendering the screen for the icon"
  VERBATIM)
add_custom_command(
  OUTPUT ${stakko_icon_files}
  COMMAND stakko_make_icons ${stakko_icon_dir}/screen.png ${stakko_icon_crop}
          ${stakko_icon_dir} ${STAKKO_APP_ID}.png ${STAKKO_ICON_SIZES}
  DEPENDS stakko_make_icons ${stakko_icon_dir}/screen.png
  COMMENT "Cutting the icon out of the screen"
  VERBATIM)
add_custom_target(stakko_icons ALL DEPENDS ${stakko_icon_files})

set(STAKKO_WINDOW_ICON_SIZE 64)
set(stakko_window_icon_source ${stakko_icon_dir}/window_icon.cpp)
add_custom_command(
  OUTPUT ${stakko_window_icon_source}
  COMMAND stakko_make_icons --embed ${stakko_icon_dir}/${STAKKO_WINDOW_ICON_SIZE}/${STAKKO_APP_ID}.png
          ${stakko_window_icon_source}
  DEPENDS stakko_make_icons ${stakko_icon_dir}/${STAKKO_WINDOW_ICON_SIZE}/${STAKKO_APP_ID}.png
  COMMENT "Compiling the window's icon into the program"
  VERBATIM)
target_sources(stakko PRIVATE ${stakko_window_icon_source})
# The icons' rules would otherwise run in both targets at once under a parallel build,
# one writing screen.png while the other reads it: the program waits for the icons.
add_dependencies(stakko stakko_icons)
