# Two entry points: `make run` and `make check`. Both install what is
# missing, configure once and build incrementally.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

BUNDLE = $(BUILD_DIR)/Halvoren.app

.PHONY: all deps configure build run check shots bench clean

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

# Benchmarks against the bare engines; never part of check.
bench: build
	cmake --build $(BUILD_DIR) --target bench

clean:
	rm -rf $(BUILD_DIR)
