# The libraries of the page, as the targets the native build gets from pkg-config:
# FreeType, libpng and libjpeg-turbo (with zlib) as scripts/build-web-deps.sh builds them
# from Debian's sources into the build tree, and stb's header-only image writer (for
# stakko-snapshot) from Debian's package, which is plain C.
set(STAKKO_WEB_DEPS ${PROJECT_BINARY_DIR}/deps/prefix CACHE PATH
    "Where scripts/build-web-deps.sh installed the page's libraries")
foreach(library IN ITEMS libz.a libpng16.a libjpeg.a libfreetype.a)
  if(NOT EXISTS ${STAKKO_WEB_DEPS}/lib/${library})
    message(FATAL_ERROR "${STAKKO_WEB_DEPS}/lib/${library} is missing: "
                        "scripts/build-web-deps.sh ${PROJECT_BINARY_DIR}/deps builds it (make web runs it)")
  endif()
endforeach()

function(stakko_web_library name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  set_target_properties(PkgConfig::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${STAKKO_WEB_DEPS}/include")
  foreach(file IN LISTS ARGN)
    set_property(TARGET PkgConfig::${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${STAKKO_WEB_DEPS}/lib/${file})
  endforeach()
endfunction()
stakko_web_library(ZLIB libz.a)
stakko_web_library(PNG libpng16.a libz.a)
stakko_web_library(JPEG libjpeg.a)
stakko_web_library(FREETYPE libfreetype.a libpng16.a libz.a)
set_property(TARGET PkgConfig::FREETYPE APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${STAKKO_WEB_DEPS}/include/freetype2")

find_path(STAKKO_STB_DIR stb_image_write.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${STAKKO_STB_DIR})

# The faces the program asks for (game/Board.cpp, game/ScorePanel.cpp), as
# family:weight:italic; web/face_table.py looks each up with this machine's fontconfig.
set(STAKKO_WEB_FACES "Verdana:700:1")

# WebAssembly's 128-bit vectors: the span loops run about three times faster with them.
add_compile_options(-msimd128)
# The page's files stay small without DWARF; -O2 as the native build.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
