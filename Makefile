# Front door for the usual tasks; the build itself is CMake.
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test test-fast test-asan bench fuzz fuzz-build fuzz-smoke install clean

all: build

# CMake's sub-make would otherwise announce every directory it enters.
QUIET := -- --no-print-directory

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kivo $(QUIET)

demo: build
	@./examples/demo.sh $(BUILD)/kivo

# Every test: the normal build, the same suite under the sanitizers, and a
# short run of every fuzz target.
test: test-fast test-asan fuzz-smoke

test-fast: build
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) $(QUIET)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Fuzzing with clang's libFuzzer (fuzz/): `make fuzz-smoke` runs every target
# for 20 s from its seed corpus, `make fuzz` for FUZZ_SECONDS each and keeps
# the grown corpus in fuzz/out/. Findings are written to fuzz/out/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS := command_line data_scan format_walk tag_line whole_program
FUZZ_FLAGS = -timeout=10 -dict=fuzz/kivo.dict -print_final_stats=1 -artifact_prefix=$(CURDIR)/fuzz/out/

fuzz-build:
	@CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@mkdir -p fuzz/out

fuzz-smoke: fuzz-build
	@./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_BUILD)/smoke 20 $(FUZZ_TARGETS) -- $(FUZZ_FLAGS)

fuzz: fuzz-build
	@./fuzz/run.sh $(FUZZ_BUILD) fuzz/out/corpus $(FUZZ_SECONDS) $(FUZZ_TARGETS) -- $(FUZZ_FLAGS)

bench: build
	@./bench/run.sh $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
