# The commands a fresh machine needs: `make test`, `make demo` and
# `make gallery`. Each installs the Debian packages it needs first.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo gallery sanitize sanitize-pixels clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j2
	$(MAKE) sanitize-pixels

demo: build
	./scripts/demo $(BUILD_DIR)

# Every effect of the library on a contact sheet, from colour bars to rings,
# with gallery/index.html showing them with their parameters and presets.
gallery: build
	CORVANE_ROOT=$(abspath $(BUILD_DIR))/root $(BUILD_DIR)/Tools/transitions gallery --out gallery \
	  --size 384x216 --frames 9

# The pixel code (every transition on odd shapes and spans, the frame
# processor) under AddressSanitizer and UndefinedBehaviorSanitizer: part of
# `make test`, so no out-of-bounds access goes unnoticed.
# Each test program's tests carry its name as their CTest label.
sanitize-pixels: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) --target transitions_test zoetra_frame_processor_test
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j2 --no-tests=error \
	  -L '^(transitions_test|zoetra_frame_processor_test)$$'

# Every test again, with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j2

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
