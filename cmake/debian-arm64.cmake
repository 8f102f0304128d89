# Cross-building for Debian arm64 (make test-arm64, make package-arm64): Debian's cross
# compiler (crossbuild-essential-arm64) against a sysroot of Debian's arm64 packages that
# scripts/make-sysroot.sh makes, and the target's programs run under qemu-user.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/debian-arm64.cmake \
#         -DSTAKKO_SYSROOT=build-arm64/sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STAKKO_TARGET_TRIPLET aarch64-linux-gnu)
# The package's architecture (packaging/install.cmake).
set(STAKKO_DEBIAN_ARCH arm64)

set(CMAKE_C_COMPILER ${STAKKO_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${STAKKO_TARGET_TRIPLET}-g++)

# The checks CMake compiles while configuring read this file again: pass the sysroot on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STAKKO_SYSROOT)
if(NOT STAKKO_SYSROOT)
  set(STAKKO_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
get_filename_component(STAKKO_SYSROOT "${STAKKO_SYSROOT}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
set(STAKKO_SYSROOT "${STAKKO_SYSROOT}" CACHE PATH "The target's sysroot (scripts/make-sysroot.sh)")
if(NOT EXISTS ${STAKKO_SYSROOT}/usr/include/stdio.h)
  message(FATAL_ERROR "No arm64 sysroot in ${STAKKO_SYSROOT}: make it with "
                      "scripts/make-sysroot.sh ${STAKKO_SYSROOT} arm64")
endif()

set(CMAKE_SYSROOT ${STAKKO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${STAKKO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only, and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${STAKKO_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${STAKKO_SYSROOT}/usr/lib/${STAKKO_TARGET_TRIPLET}/pkgconfig:${STAKKO_SYSROOT}/usr/lib/pkgconfig:${STAKKO_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The libraries' own dependencies (libSDL2's libasound, libX11's libxcb...) are looked
# up by the linker in the sysroot's library folders, not in the machine's.
set(rpath_link "-Wl,-rpath-link,${STAKKO_SYSROOT}/lib/${STAKKO_TARGET_TRIPLET}")
string(APPEND rpath_link " -Wl,-rpath-link,${STAKKO_SYSROOT}/usr/lib/${STAKKO_TARGET_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${rpath_link}")

# ctest, gtest_discover_tests and the build's own custom commands (the icon) run the
# target's programs through qemu-user, with the sysroot as their root.
find_program(STAKKO_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${STAKKO_QEMU} -L ${STAKKO_SYSROOT})
