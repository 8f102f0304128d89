# A thin layer over CMake. The build lives in build/ and the program is build/stakko.
#   make run    installs what is missing, builds, and starts the program in ./run
#   make test   installs what is missing, builds, and runs every test
#   make build  builds only;  make clean  removes build/ and run/

BUILD_DIR := build
RUN_DIR := run
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all build run test clean deps

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The program reads bluewindow.bmp from, and writes log.txt to, its working directory.
run:
	@scripts/install-deps.sh
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target stakko stakko-snapshot
	@mkdir -p $(RUN_DIR)
	@if [ -f assets/bluewindow.bmp ]; then cp assets/bluewindow.bmp $(RUN_DIR)/; fi
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display (DISPLAY and WAYLAND_DISPLAY are both unset), so no window can open."; \
	  if [ -x $(BUILD_DIR)/stakko-snapshot ]; then \
	    (cd $(RUN_DIR) && $(CURDIR)/$(BUILD_DIR)/stakko-snapshot --out stakko.png) && \
	    echo "make run: the screen was rendered offscreen instead, to $$(cd $(RUN_DIR) && pwd)/stakko.png (run log: $(RUN_DIR)/log.txt)"; \
	  else \
	    exit 1; \
	  fi; \
	else \
	  status=0; (cd $(RUN_DIR) && $(CURDIR)/$(BUILD_DIR)/stakko) || status=$$?; \
	  echo "make run: the run log is $(RUN_DIR)/log.txt"; \
	  exit $$status; \
	fi

test:
	@scripts/install-deps.sh
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(RUN_DIR)
