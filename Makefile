# The verbs a person types. CMake does the building underneath, in build/.
#   make            build build/quillmor and build/vembro
#   make run        set up, build, and edit a copy of the bundled sample file
#   make test       set up, build, and run every test
#   make asan       the same tests in a build with AddressSanitizer and UBSan
#   make bench      set up, build a release binary, and print the benchmark tables
#   make fuzz       set up clang, then run every fuzz target FUZZ_SECONDS seconds (default 60)
#   make install    install both programs and their manual pages under PREFIX (default /usr/local)
#   make deb        set up, build, and make a Debian package in build/
#   make setup      install what is missing (Debian packages)
#   make format     clang-format the sources

PREFIX ?= /usr/local
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all build run test asan bench fuzz install deb setup format clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOR_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

setup:
	bash scripts/setup-deps.sh

run: setup
	$(MAKE) build
	cp samples/sample.bin $(BUILD)/sample.bin
	$(BUILD)/quillmor $(BUILD)/sample.bin

test: setup
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan: setup
	$(MAKE) build BUILD=build-asan CMAKE_FLAGS="-DQUILLMOR_SANITIZE=ON"
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: setup
	$(MAKE) build BUILD=build-release CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release"
	bash bench/run build-release

fuzz:
	QUILLMOR_FUZZ_DEPS=1 bash scripts/setup-deps.sh
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: setup
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-release build-fuzz
