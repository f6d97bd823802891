# make run   - build the three programs and start CaptionDesk (on the simulated caption machine unless PORT= names a real one)
# make run-plan / run-plan-window - three simulated lines driven by a demo plan, by captionctl / from the plan window
# make test  - build everything and run every test
# make bench - every benchmark (about half an hour), ending with a table of the speed goals
# make sanitize - the tests under ASan and UBSan
# make fuzz  - build the fuzz targets with clang and run each for FUZZ_SECONDS (60)
# make deb   - the Debian package in $(BUILD)/dist/; make test-deb installs it into a scratch root and tries it
# make windows - the Windows edition's zip in $(WIN_BUILD)/dist/ (cross-built; Qt for Windows is built once, about an hour)
# make test-windows - the Windows edition's tests and end-to-end runs under Wine
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# WERROR=ON turns warnings into errors (CI does so for the normal build).
WERROR ?= OFF
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
WIN_BUILD ?= build-windows
QT_WINDOWS ?= $(HOME)/.cache/captiondesk/qt-6.4.2-mingw
PROGRAMS = captiondesk captionctl captionsim captiondesk_help

.PHONY: all deps configure build programs test run run-plan run-plan-window sanitize fuzz fuzz-build bench deb test-deb windows windows-build test-windows clean format

all: build

deps:
	@scripts/install-deps test

# Configured again at every `make test`, so that GoogleTest installed after a
# `make run` is found.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DCAPTIONDESK_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the three programs and their help: what `make run` and the package need.
programs:
	@scripts/install-deps run $(EXTRA_DEPS)
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: programs
	@scripts/run $(BUILD)

run-plan: programs
	@scripts/run-plan $(BUILD)

run-plan-window: programs
	@scripts/run-plan $(BUILD) --window

sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DCAPTIONDESK_SANITIZE=ON"

$(FUZZ_BUILD)/build.ninja:
	@scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAPTIONDESK_FUZZ=ON

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every benchmark, then one table of their goals; builds only the programs they run.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/run-benchmarks $(BUILD)

deb:
	$(MAKE) programs EXTRA_DEPS=deb
	cmake --build $(BUILD) -j $(JOBS) --target captiondesk_docs
	cd $(BUILD) && cpack -G DEB
	@ls -l $(BUILD)/dist/*.deb

test-deb: deb
	scripts/test-deb $(BUILD)

windows-build:
	@QT_WINDOWS=$(QT_WINDOWS) QT_WINDOWS_TARBALL=$(QT_WINDOWS_TARBALL) scripts/build-qt-windows
	@[ -f $(WIN_BUILD)/build.ninja ] || cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DQT_WINDOWS_PREFIX=$(QT_WINDOWS) \
	    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
	cmake --build $(WIN_BUILD) -j $(JOBS) --target captiondesk captionctl captionsim captiondesk_help

windows: windows-build
	cmake --build $(WIN_BUILD) --target windows_dist
	@ls -l $(WIN_BUILD)/dist/*.zip

test-windows: windows
	@$(MAKE) programs
	cmake --build $(WIN_BUILD) -j $(JOBS) --target windows_tests
	scripts/test-windows $(WIN_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD) $(WIN_BUILD)

format:
	git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format -i
