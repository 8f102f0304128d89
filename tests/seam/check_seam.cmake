# cmake -DBINARY_DIR=... -DSOURCE_DIR=... -DMODE=compile|sources -P check_seam.cmake
#
# compile: compiles small files with the compile command of a system source (from
#   compile_commands.json): one that includes everything the system may include must
#   compile, and each that includes one thing it may not must fail on that include.
# sources: every #include of the system's sources names a standard header, a header of
#   platform/include or one of the system's own headers, without "..".
cmake_policy(VERSION 3.25)

set(system_folders app game graphics scene diag)
set(failures "")

if(MODE STREQUAL "compile")
  file(READ ${BINARY_DIR}/compile_commands.json commands)
  string(JSON count LENGTH "${commands}")
  math(EXPR last "${count} - 1")
  set(reference ${SOURCE_DIR}/game/Board.cpp)
  set(command "")
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file STREQUAL reference)
      string(JSON command GET "${commands}" ${i} command)
      string(JSON directory GET "${commands}" ${i} directory)
    endif()
  endforeach()
  if(NOT command)
    message(FATAL_ERROR "no compile command for ${reference} in ${BINARY_DIR}/compile_commands.json")
  endif()
  separate_arguments(arguments UNIX_COMMAND "${command}")

  set(work ${BINARY_DIR}/seam/cases)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})

  # Runs the reference command on `fixture` instead; sets `result` and `output`.
  function(compile_fixture fixture)
    set(line "")
    set(skip_next FALSE)
    foreach(argument IN LISTS arguments)
      if(skip_next)
        set(skip_next FALSE)
      elseif(argument STREQUAL "-o" OR argument STREQUAL "-MF" OR argument STREQUAL "-MT" OR argument STREQUAL "-MQ")
        set(skip_next TRUE)
      elseif(argument STREQUAL "-MD" OR argument STREQUAL "-MMD" OR argument STREQUAL "-c")
      elseif(argument STREQUAL reference)
        list(APPEND line ${fixture})
      else()
        list(APPEND line "${argument}")
      endif()
    endforeach()
    execute_process(COMMAND ${line} -fsyntax-only WORKING_DIRECTORY ${directory}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(result ${code} PARENT_SCOPE)
    set(output "${out}" PARENT_SCOPE)
  endfunction()

  # The control: all of what the system may see, in one file, compiles.
  file(WRITE ${work}/allowed.cpp
    "#include <windows.h>\n#include <mmsystem.h>\n#include <d3d8.h>\n#include <d3dx8.h>\n"
    "#include <stdlib.h>\n#include <cstdio>\n#include <vector>\n#include <string>\n"
    "#include \"app/WinMain.h\"\n#include \"game/Game.h\"\n#include \"scene/Cuboid.h\"\n"
    "#include \"scene/TextFont.h\"\n#include \"scene/CuboidGeometry.h\"\n"
    "int main() { return 0; }\n")
  compile_fixture(${work}/allowed.cpp)
  if(NOT result EQUAL 0)
    list(APPEND failures "what the system may include does not compile:\n${output}")
  endif()

  set(forbidden
    "\"platform/win32/native_window.h\"" "\"win32/native_window.h\"" "\"platform/d3d8/pipeline.h\""
    "\"d3d8/pipeline.h\"" "<win32_testing.h>" "\"testing/d3d8_testing.h\"" "\"tools/bench/bench.cpp\""
    "<fontconfig/fontconfig.h>" "<ft2build.h>" "<SDL2/SDL.h>" "<SDL.h>" "<stb/stb_image.h>"
    "<stb_image.h>" "<gtest/gtest.h>" "<glm/glm.hpp>" "<immintrin.h>")
  set(n 0)
  foreach(include IN LISTS forbidden)
    math(EXPR n "${n} + 1")
    set(fixture ${work}/forbidden_${n}.cpp)
    file(WRITE ${fixture} "#include ${include}\nint main() { return 0; }\n")
    compile_fixture(${fixture})
    string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" name "${include}")
    if(result EQUAL 0)
      list(APPEND failures "#include ${include} compiles in the system")
    elseif(NOT output MATCHES "forbidden_${n}\\.cpp:1:[0-9]+: (fatal )?error: .*${name}")
      list(APPEND failures "#include ${include} failed, but not on the include itself:\n${output}")
    endif()
  endforeach()

elseif(MODE STREQUAL "sources")
  file(READ ${BINARY_DIR}/seam/standard_headers.txt standard)
  set(sources "")
  foreach(folder IN LISTS system_folders)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "no system sources under ${SOURCE_DIR}")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        list(APPEND failures "${where}: not a plain include: ${line}")
        continue()
      endif()
      set(name "${CMAKE_MATCH_2}")
      if(name MATCHES "\\.\\.")
        list(APPEND failures "${where}: includes through '..': ${name}")
      elseif(name IN_LIST standard)
      elseif(EXISTS ${SOURCE_DIR}/platform/include/${name} AND NOT name MATCHES "/")
      elseif(name MATCHES "^([a-z]+)/" AND CMAKE_MATCH_1 IN_LIST system_folders AND EXISTS ${SOURCE_DIR}/${name})
      else()
        list(APPEND failures "${where}: includes ${name}, which is neither the standard library, "
                             "platform/include nor the system's own")
      endif()
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be compile or sources")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
