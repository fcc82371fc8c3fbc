# Convenience front end over CMake; the build itself lives in CMakeLists.txt.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
# Ninja when it is installed, else CMake's default generator; an existing build keeps its own.
GENERATOR := $(if $(wildcard $(BUILD)/CMakeCache.txt),,$(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja))
PROGRAMS := zqksetup zqkdump zqkshow

.PHONY: all build programs test demo clean

all: build

build:
	cmake -S . -B $(BUILD) $(GENERATOR)
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone: no test target, so no GoogleTest needed.
programs:
	cmake -S . -B $(BUILD) $(GENERATOR)
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

test:
	.ci/prerequisites g++ cmake libgtest-dev vim-nox nano
	cmake -S . -B $(BUILD) $(GENERATOR) -DZQK_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --no-tests=error

# Compile the example configuration in a scratch board folder under build/,
# then export the sample messages as import text.
demo: programs
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp -r examples/. $(BUILD)/demo/
	cd $(BUILD)/demo && ../zqksetup ZQK.CNF ZQKCNF.BIN
	cd $(BUILD)/demo && ../zqkdump 'messages/*.MSG'

clean:
	rm -rf $(BUILD)
