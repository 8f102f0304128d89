# The seam between the system (app/ game/ graphics/ scene/ diag/) and everything else:
# its code may include the standard library, platform/include and its own headers, and
# nothing more. Two include paths make that so:
#
# - The system's own headers are reached through a folder that holds only its five
#   folders, so "platform/win32/native_window.h" or "tools/..." is simply not there.
# - On Linux with GCC or Clang, the compiler's default search path (which holds every
#   installed library: fontconfig, SDL2, stb, gtest...) is replaced by a mirror that holds
#   only the headers the standard library itself is made of, found by compiling a probe
#   that includes every standard header.
#
# stakko_system_seam(<target>) puts both on a target; STAKKO_SEAM_FLAGS holds the
# compiler options, for the test that proves a forbidden include fails.

set(STAKKO_SEAM_DIR ${PROJECT_BINARY_DIR}/seam)
set(STAKKO_SYSTEM_FOLDERS app game graphics scene diag)

file(REMOVE_RECURSE ${STAKKO_SEAM_DIR})
file(MAKE_DIRECTORY ${STAKKO_SEAM_DIR}/system)
foreach(folder IN LISTS STAKKO_SYSTEM_FOLDERS)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${STAKKO_SEAM_DIR}/system/${folder} SYMBOLIC)
endforeach()

# The standard library's headers (C++20, and the C headers in both spellings).
set(STAKKO_STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception filesystem format forward_list
  fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
  latch limits list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view
  syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal
  cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h
  signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h
  wctype.h)
file(WRITE ${STAKKO_SEAM_DIR}/standard_headers.txt "${STAKKO_STANDARD_HEADERS}")

set(STAKKO_SEAM_FLAGS "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(probe ${STAKKO_SEAM_DIR}/standard_library_probe.cpp)
  set(text "")
  foreach(header IN LISTS STAKKO_STANDARD_HEADERS)
    string(APPEND text "#if __has_include(<${header}>)\n#include <${header}>\n#endif\n")
  endforeach()
  file(WRITE ${probe} "${text}")

  # The probe is compiled as the system is, so that headers chosen by a macro (the build
  # type's flags, -fno-exceptions) are the same.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  if(CMAKE_SYSROOT)
    list(APPEND flags "--sysroot=${CMAKE_SYSROOT}")
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=c++20 -fno-exceptions -M ${probe}
    OUTPUT_VARIABLE dependencies
    ERROR_VARIABLE errors
    RESULT_VARIABLE probe_result)
  if(NOT probe_result EQUAL 0)
    message(FATAL_ERROR "The standard-library probe of the system's include path failed:\n${errors}")
  endif()

  # The default search path, in order, as CMake asked the compiler for it when it
  # identified the compiler (GCC's and Clang's alike, with the sysroot when there is one).
  set(search_dirs "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    cmake_path(NORMAL_PATH dir)
    string(REGEX REPLACE "/$" "" dir "${dir}")
    list(APPEND search_dirs "${dir}")
  endforeach()
  if(NOT search_dirs)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} gave CMake no include search path")
  endif()

  # Each header the probe read goes into the mirror of every search folder that holds it:
  # <backward/binders.h> is found through /usr/include/c++/12, while the same file is
  # also in /usr/include/c++/12/backward, a search folder of its own.
  string(REPLACE "\\\n" " " dependencies "${dependencies}")
  string(REGEX REPLACE "^[^:]*:" "" dependencies "${dependencies}")
  separate_arguments(dependencies UNIX_COMMAND "${dependencies}")
  list(LENGTH search_dirs dir_count)
  math(EXPR last_dir "${dir_count} - 1")
  foreach(header IN LISTS dependencies)
    if(header STREQUAL probe)
      continue()
    endif()
    cmake_path(NORMAL_PATH header)
    set(found FALSE)
    foreach(i RANGE ${last_dir})
      list(GET search_dirs ${i} dir)
      string(LENGTH "${dir}/" length)
      string(SUBSTRING "${header}" 0 ${length} prefix)
      if(prefix STREQUAL "${dir}/")
        set(found TRUE)
        file(RELATIVE_PATH relative "${dir}" "${header}")
        get_filename_component(parent "${STAKKO_SEAM_DIR}/std/${i}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${header}" "${STAKKO_SEAM_DIR}/std/${i}/${relative}" SYMBOLIC)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "The standard header ${header} lies outside the compiler's search path")
    endif()
  endforeach()

  list(APPEND STAKKO_SEAM_FLAGS -nostdinc -nostdinc++)
  foreach(i RANGE ${last_dir})
    file(MAKE_DIRECTORY "${STAKKO_SEAM_DIR}/std/${i}")
    # Joined, so that CMake does not fold the repeated -isystem into one.
    list(APPEND STAKKO_SEAM_FLAGS "-isystem${STAKKO_SEAM_DIR}/std/${i}")
  endforeach()
else()
  message(STATUS "The system's include path keeps the compiler's own on this platform; "
                 "only the project's folders are held apart")
endif()

function(stakko_system_seam target)
  target_include_directories(${target} PUBLIC ${STAKKO_SEAM_DIR}/system)
  target_compile_options(${target} PRIVATE ${STAKKO_SEAM_FLAGS})
endfunction()
