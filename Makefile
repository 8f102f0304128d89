# A thin layer over CMake. The build lives in build/ and the program is build/stakko.
#   make run    installs what is missing, builds, and starts the program in ./run
#   make test   installs what is missing, builds, and runs every test
#   make build  builds only;  make clean  removes build/ and run/
#   make test-sanitize   the test suite built with AddressSanitizer and UBSan (build-sanitize/)
#   make bench           the benchmarks, each 5 times: mean, median and spread on stdout,
#                        every run in build/bench.json
#   make fuzz            the image fuzzer for FUZZ_SECONDS (default 60), with clang (build-fuzz/)
#   make package         the Debian package, build/stakko_<version>_amd64.deb (CPack)
#   make windows         the Windows program, build-windows/stakko.exe (mingw-w64)
#   make test-windows    it under Wine, against stakko-snapshot; make windows-package its zip
#   make arm64           the Debian arm64 program, cross-built into build-arm64/
#   make test-arm64      its unit tests under qemu-user, and its pictures against build/'s
#   make package-arm64   its Debian package, build-arm64/stakko_<version>_arm64.deb
#   make test-clang      the build with clang (build-clang/): no warning, the unit tests,
#                        and its pictures against GCC's
#   make test-noavx2     build/'s pictures as a processor without AVX2 draws them (qemu)
#   make web             the program as a web page, build-web/ (Debian's emscripten)
#   make test-web        it under Node and in headless Chromium, against stakko-snapshot
#   make bench-web       its frame time under Node against the native one

BUILD_DIR := build
RUN_DIR := run
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all build run test clean deps test-sanitize bench fuzz package windows test-windows windows-package \
        arm64 test-arm64 package-arm64 test-clang test-noavx2 snapshot web test-web bench-web

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Builds the program and starts it in ./run; see scripts/run.sh.
run:
	@BUILD_DIR=$(BUILD_DIR) RUN_DIR=$(RUN_DIR) JOBS=$(JOBS) scripts/run.sh

# The tests and benchmarks are optional for a build of the program alone; here they are
# required, so that a missing GoogleTest is an error and not a suite that silently shrank.
test:
	@scripts/install-deps.sh
	cmake -S . -B $(BUILD_DIR) -DSTAKKO_TESTS=ON
	cmake --build $(BUILD_DIR) --parallel $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

SANITIZE_DIR := build-sanitize
# What a system library keeps for itself until exit (libdbus; see tests/app/lsan.supp) is
# not the program's leak; the long, valgrind and benchmark runs are for the plain build
# (valgrind cannot run over ASan, and sanitized timings mean nothing).
test-sanitize:
	@scripts/install-deps.sh
	cmake -S . -B $(SANITIZE_DIR) -DSTAKKO_SANITIZE=ON -DSTAKKO_TESTS=ON
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/app/lsan.supp \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure --parallel $(JOBS) -LE 'long|valgrind|bench'

bench:
	@scripts/install-deps.sh
	cmake -S . -B $(BUILD_DIR) -DSTAKKO_TESTS=ON
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target stakko_bench
	$(BUILD_DIR)/stakko_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
	  --benchmark_out=$(CURDIR)/$(BUILD_DIR)/bench.json --benchmark_out_format=json

FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps.sh
	tests/d3dx8/fuzz/run_image_fuzzer.sh $(FUZZ_SECONDS) $(CURDIR)/build-fuzz

# The install rules of packaging/install.cmake, staged and packed by CPack.
package:
	@scripts/install-deps.sh
	@$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && cpack -G DEB

# The Windows program, cross-built with mingw-w64 into build-windows/stakko.exe, and its
# test under Wine against the Linux build's stakko-snapshot (tests/windows/test_windows.sh).
WINDOWS_DIR := build-windows
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/windows/mingw-w64-x86_64.cmake
	cmake --build $(WINDOWS_DIR) --parallel $(JOBS)

windows-package: windows
	cmake --build $(WINDOWS_DIR) --target windows-package

test-windows: windows-package
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target stakko-snapshot stakko-header-constants
	tests/windows/test_windows.sh $(WINDOWS_DIR) $(BUILD_DIR)

# One picture on every processor and compiler: another build's stakko-snapshot against
# build/'s, for these seeds, pixel for pixel (tests/tools/compare_pictures.sh).
PICTURE_SEEDS := 1 2 3 7 2026
COMPARE_PICTURES := tests/tools/compare_pictures.sh $(BUILD_DIR)/stakko-snapshot
snapshot: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target stakko-snapshot

# Debian arm64, cross-built with Debian's cross compiler against a sysroot of Debian's
# arm64 packages (scripts/make-sysroot.sh, kept in build-arm64/sysroot), the target's
# programs run under qemu-user (cmake/debian-arm64.cmake). The unit tests and the
# package's test only: the window tests want an arm64 desktop, not an emulator.
ARM64_DIR := build-arm64
ARM64_SYSROOT := $(CURDIR)/$(ARM64_DIR)/sysroot
arm64:
	@scripts/install-deps.sh arm64
	scripts/make-sysroot.sh $(ARM64_SYSROOT) arm64
	cmake -S . -B $(ARM64_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/debian-arm64.cmake \
	  -DSTAKKO_SYSROOT=$(ARM64_SYSROOT) -DSTAKKO_TESTS=ON
	cmake --build $(ARM64_DIR) --parallel $(JOBS)

test-arm64: arm64 snapshot
	ctest --test-dir $(ARM64_DIR) --output-on-failure --parallel $(JOBS) -L "unit|package"
	$(COMPARE_PICTURES) $(ARM64_DIR)/pictures "$(PICTURE_SEEDS)" \
	  qemu-aarch64 -L $(ARM64_SYSROOT) $(CURDIR)/$(ARM64_DIR)/stakko-snapshot

package-arm64: arm64
	cd $(ARM64_DIR) && cpack -G DEB

# Clang (Debian's clang 14) with the project's warnings as errors; GCC stays the default.
CLANG_DIR := build-clang
test-clang: snapshot
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_DIR) -DSTAKKO_TESTS=ON -DSTAKKO_WARNINGS_AS_ERRORS=ON
	cmake --build $(CLANG_DIR) --parallel $(JOBS)
	ctest --test-dir $(CLANG_DIR) --output-on-failure --parallel $(JOBS) -L unit
	$(COMPARE_PICTURES) $(CLANG_DIR)/pictures "$(PICTURE_SEEDS)" $(CURDIR)/$(CLANG_DIR)/stakko-snapshot

# The x86-64 build as a processor without AVX or AVX2 (Nehalem) runs it: the loops chosen
# at run time for such a processor draw the same picture.
test-noavx2: snapshot
	@scripts/install-deps.sh qemu
	$(COMPARE_PICTURES) $(BUILD_DIR)/pictures-noavx2 "$(PICTURE_SEEDS)" \
	  qemu-x86_64 -cpu Nehalem $(CURDIR)/$(BUILD_DIR)/stakko-snapshot

# The page: index.html, stakko.js, stakko.wasm and stakko.data in build-web/, static files
# for any web server. Its libraries come from Debian's source packages, built once with
# emcc into build-web/deps (scripts/build-web-deps.sh). emcc's optimising steps run on
# Debian's node modules, which a node from elsewhere does not look for by itself.
WEB_DIR := build-web
web test-web: export NODE_PATH ?= /usr/share/nodejs
web:
	@scripts/install-deps.sh web
	JOBS=$(JOBS) scripts/build-web-deps.sh $(WEB_DIR)/deps
	emcmake cmake -S . -B $(WEB_DIR) >/dev/null
	cmake --build $(WEB_DIR) --parallel $(JOBS)

# The wasm stakko-snapshot under Node against the native one, and the page in headless
# Chromium over WebDriver (tests/web/test_web.py).
test-web: web snapshot
	/usr/bin/python3 tests/web/test_web.py $(WEB_DIR) $(BUILD_DIR)

# The page's frame against the native one, by one measure (tools/bench/frame_time.sh).
bench-web: web snapshot
	scratch=$$(mktemp -d) && cp assets/bluewindow.bmp $$scratch && cd $$scratch && \
	  $(CURDIR)/tools/bench/frame_time.sh native $(CURDIR)/$(BUILD_DIR)/stakko-snapshot && \
	  $(CURDIR)/tools/bench/frame_time.sh wasm node $(CURDIR)/$(WEB_DIR)/stakko-snapshot.js; \
	  status=$$?; rm -rf $$scratch; exit $$status

clean:
	rm -rf $(BUILD_DIR) $(RUN_DIR) $(SANITIZE_DIR) build-fuzz $(WINDOWS_DIR) $(ARM64_DIR) $(CLANG_DIR) $(WEB_DIR)
