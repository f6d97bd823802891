# make run   - build and start CaptionDesk (on the simulated caption machine unless PORT= names a real one)
# make test  - build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run sanitize bench clean format

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run $(BUILD)

sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DCAPTIONDESK_SANITIZE=ON"

bench: build
	$(BUILD)/bench/bench_readreply 3000
	$(BUILD)/bench/bench_simrate
	$(BUILD)/bench/bench_line
	$(BUILD)/bench/bench_picture

clean:
	rm -rf $(BUILD) build-asan

format:
	git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format -i
