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

BUILD_DIR := build
RUN_DIR := run
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all build run test clean deps test-sanitize bench fuzz package windows test-windows windows-package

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

clean:
	rm -rf $(BUILD_DIR) $(RUN_DIR) $(SANITIZE_DIR) build-fuzz $(WINDOWS_DIR)
