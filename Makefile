# Two entry points: `make run` and `make check`. Both install what is
# missing, configure once and build incrementally.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

BUNDLE = $(BUILD_DIR)/Halvoren.app

.PHONY: all deps configure build run check shots fuzz bench clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || \
	    cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUNDLE)/Contents/MacOS/Brellwick

check: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)

# Pictures of what the GUI tests render, for a person to look at.
shots: build
	rm -rf $(BUILD_DIR)/shots
	cd $(BUILD_DIR) && HALVOREN_SHOTS_DIR=$(abspath $(BUILD_DIR))/shots ctest -L frontend -j $(JOBS)
	@echo "Pictures in $(BUILD_DIR)/shots"

# The fuzz targets, built with clang and the sanitizers in a tree of their
# own, each run for FUZZ_TIME seconds, FUZZ_JOBS at a time (FUZZ_TARGETS
# picks some by name). Not part of check, which only replays their corpora.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TIME      ?= 180
FUZZ_JOBS      ?= 2
FUZZ_TARGETS   ?=
FUZZ_FLAGS      = -fsanitize=address,undefined -fno-sanitize-recover=undefined \
                  -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -gline-tables-only

fuzz:
	@./scripts/install-deps fuzz
	@test -f $(FUZZ_BUILD_DIR)/build.ninja || \
	    CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja \
	        -DCMAKE_BUILD_TYPE=Release -DHALVOREN_FUZZ=ON \
	        -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" $(CMAKE_ARGS)
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) \
	    --target $(if $(FUZZ_TARGETS),$(addprefix fuzz_,$(FUZZ_TARGETS)),fuzz_all)
	./fuzz/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_TIME) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Benchmarks against the bare engines; never part of check.
bench: build
	cmake --build $(BUILD_DIR) --target bench

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
