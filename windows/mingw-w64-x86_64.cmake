# Cross-building the Windows program with mingw-w64 (Debian: g++-mingw-w64-x86-64).
# The posix flavour of the compiler has std::thread and friends; the program needs
# neither, but it is the one Debian makes the default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STAKKO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STAKKO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${STAKKO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${STAKKO_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${STAKKO_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${STAKKO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
