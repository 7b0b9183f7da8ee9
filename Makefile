# The verbs a person types. CMake does the building underneath, in build/.
#   make            build build/quillmor and build/vembro
#   make run        set up, build the two programs, and edit a copy of the bundled sample file
#   make test       set up, build, and run every test
#   make asan       the same tests in a build with AddressSanitizer and UBSan
#   make bench      set up, build a release binary, and print the benchmark tables
#   make fuzz       set up clang, then run every fuzz target FUZZ_SECONDS seconds (default 60)
#   make install    install both programs, their manual pages and bash completions under PREFIX (default /usr/local)
#   make deb        set up, build, and make a Debian package in build/
#   make setup      install what is missing (Debian packages)
#   make format     clang-format the sources
#   make check-format  list the sources that clang-format would change, and fail if any
#
# Every build configures first, with the options given now (BUILD_TYPE, WERROR,
# CMAKE_FLAGS), so that a build tree never keeps the flags of an earlier call.

PREFIX ?= /usr/local
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all build run test asan bench fuzz install deb setup format check-format clean

all: build

# Configuring an unchanged tree again costs a second and rebuilds nothing. TARGETS names
# what to build (default: everything, the tests included).
TARGETS ?=
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUILLMOR_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

setup:
	bash scripts/setup-deps.sh

# Only the two programs: the tests are make test's.
run: setup
	$(MAKE) build TARGETS="quillmor vembro"
	cp samples/sample.bin $(BUILD)/sample.bin
	$(BUILD)/quillmor $(BUILD)/sample.bin

test: setup
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan: setup
	$(MAKE) build BUILD=build-asan CMAKE_FLAGS="-DQUILLMOR_SANITIZE=ON"
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: setup
	$(MAKE) build BUILD=build-release BUILD_TYPE=Release
	bash bench/run build-release

fuzz:
	QUILLMOR_FUZZ_DEPS=1 bash scripts/setup-deps.sh
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash fuzz/run.sh

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: setup
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

check-format:
	bash scripts/check-format.sh

clean:
	rm -rf build build-asan build-release build-fuzz
