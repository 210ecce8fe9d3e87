# The commands a fresh machine needs: `make test`, `make demo` and
# `make gallery`. Each installs the Debian packages it needs first.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo gallery sanitize sanitize-pixels fuzz fuzz-build fuzz-corpus clean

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
	$(MAKE) fuzz-corpus

demo: build
	./scripts/demo $(BUILD_DIR)

# Every effect of the library on a contact sheet, from colour bars to rings,
# with gallery/index.html showing them with their parameters and presets.
gallery: build
	CORVANE_ROOT=$(abspath $(BUILD_DIR))/root $(BUILD_DIR)/Tools/transitions gallery --out gallery \
	  --size 384x216 --frames 9

# The pixel code (every transition on odd shapes and spans, the frame
# processor) and the out-of-process path (the wire conversions, the render
# server, the command rendering through the client bundle and a server) under
# AddressSanitizer and UndefinedBehaviorSanitizer: part of `make test`, so no
# out-of-bounds access or undefined behaviour goes unnoticed. The server's
# ten-thousand-request wire test is left to the plain build, where it is fast.
# Each test program's tests carry its name as their CTest label.
SANITIZED_TESTS = transitions_test zoetra_frame_processor_test tarrow_utility_test tarrow_render_test tools_oop_test
empty :=
space := $(empty) $(empty)
sanitize-pixels: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) --target $(SANITIZED_TESTS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j2 --no-tests=error \
	  -L '^($(subst $(space),|,$(SANITIZED_TESTS)))$$' -E 'TenThousandHostileRequests'

# Every test again, with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j2

# The libFuzzer targets of fuzz/ (every parser of outside input), built with
# Clang 14 in their own build folder. `make fuzz` runs each for FUZZ_SECONDS;
# `make test` runs each once over its seed corpus only, which is quick.
fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCORVANE_FUZZ=ON -DCORVANE_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) --target fuzz_targets

fuzz-corpus: fuzz-build
	./fuzz/run $(FUZZ_DIR) corpus

fuzz: fuzz-build
	./fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
