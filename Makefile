# Convenience front end over CMake; the build itself lives in CMakeLists.txt.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Compile the example configuration in a scratch board folder under build/,
# then export the sample messages as import text.
demo: build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp -r examples/. $(BUILD)/demo/
	cd $(BUILD)/demo && ../zqksetup ZQK.CNF ZQKCNF.BIN
	cd $(BUILD)/demo && ../zqkdump 'messages/*.MSG'

clean:
	rm -rf $(BUILD)
