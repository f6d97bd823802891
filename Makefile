# make run   - build and start CaptionDesk (on the simulated caption machine unless PORT= names a real one)
# make test  - build and run every test
# make sanitize - the tests under ASan and UBSan
# make fuzz  - build the fuzz targets with clang and run each for FUZZ_SECONDS (60)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test run run-plan sanitize fuzz fuzz-build bench clean format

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

run-plan: build
	@scripts/run-plan $(BUILD)

sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DCAPTIONDESK_SANITIZE=ON"

$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAPTIONDESK_FUZZ=ON

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	$(BUILD)/bench/bench_readreply 3000
	$(BUILD)/bench/bench_simrate
	$(BUILD)/bench/bench_line
	$(BUILD)/bench/bench_picture
	$(BUILD)/bench/bench_plan

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)

format:
	git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format -i
