# Front door for the usual tasks; the build itself is CMake.
# `make`, `make demo`, `make install` and `make bench` build the tool in
# $(BUILD) with the compiler's warnings shown as warnings. The tests build
# every target with warnings as errors: the Release configuration in
# $(TEST_BUILD), the sanitizer build in $(ASAN_BUILD) and the fuzz targets in
# $(FUZZ_BUILD).
BUILD ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# How `cmake --build` is told its parallelism. `make test` clears it, so that
# the builds it runs side by side share its JOBS slots (GNU make's job server)
# instead of taking JOBS each.
BUILD_JOBS ?= -j $(JOBS)

.PHONY: all build demo test test-fast test-asan fast-build asan-build bench fuzz fuzz-build \
  fuzz-smoke install clean

all: build

# $(call quietly,FOLDER,COMMANDS): runs the configure and build commands with
# their output kept in FOLDER/build.log, shown only when one of them fails.
quietly = mkdir -p $(1) && { $(2); } >$(1)/build.log 2>&1 || { cat $(1)/build.log >&2; exit 1; }

build:
	@$(call quietly,$(BUILD),cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  && cmake --build $(BUILD) -j $(JOBS) --target kivo kivocheck kivoconv)

demo: build
	@./examples/demo.sh $(BUILD)/kivo

# Every test: the Release build of every target and its suite, the same suite
# under the sanitizers, and a short run of every fuzz target, all at once.
# The builds share JOBS compile slots (the sanitizer build, whose suite takes
# longest, first); each suite starts as soon as its own build is done and
# runs up to JOBS tests at a time. The output of each part is shown whole
# when it ends; `make test` fails when any part fails, once the others have
# ended. A new part is one more name in TEST_PARTS; its build waits for the
# first one ("| $(FIRST_BUILD)"), as the others do.
TEST_PARTS := test-asan test-fast fuzz-smoke

test:
	@$(MAKE) --no-print-directory --keep-going --output-sync=target -j $(JOBS) \
	  BUILD_JOBS= FIRST_BUILD=asan-build $(TEST_PARTS)

# $(call suite,FOLDER): runs the suite built in FOLDER, up to JOBS tests at a
# time, with its whole output in FOLDER/ctest.log. Shown: the folder, every
# test that did not pass with its output, and the summary.
suite = cd $(1) && if ctest --output-on-failure -j $(JOBS) >ctest.log 2>&1; \
  then sed -n -e 1p -e '/tests passed/,$$p' ctest.log; \
  else sed -e '/^ *Start /d' -e '/^ *[0-9]*\/[0-9]* Test .* Passed /d' ctest.log; exit 1; fi

# Each part on its own: `make test-fast`, `make test-asan`, `make fuzz-smoke`.
test-fast: fast-build
	@$(call suite,$(TEST_BUILD))

test-asan: asan-build
	@$(call suite,$(ASAN_BUILD))

# The builds. Their recipe lines are marked with "+": they run `cmake
# --build`, whose make then takes its slots from the job server above it
# (and `make -n` runs them too).
fast-build: | $(FIRST_BUILD)
	@+$(call quietly,$(TEST_BUILD),cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DKIVO_WERROR=ON && cmake --build $(TEST_BUILD) $(BUILD_JOBS))

asan-build:
	@+$(call quietly,$(ASAN_BUILD),cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DKIVO_SANITIZE=ON -DKIVO_WERROR=ON && cmake --build $(ASAN_BUILD) $(BUILD_JOBS))

# Fuzzing with clang's libFuzzer (fuzz/): `make fuzz-smoke` runs every target
# for 20 s from its seed corpus, `make fuzz` for FUZZ_SECONDS each and keeps
# the grown corpus in fuzz/out/. The targets run side by side, FUZZ_JOBS at a
# time. Findings are written to fuzz/out/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS := command_line data_scan format_walk tag_line whole_program
FUZZ_JOBS ?= $(JOBS)
FUZZ_FLAGS = -timeout=10 -dict=fuzz/kivo.dict -print_final_stats=1 -artifact_prefix=$(CURDIR)/fuzz/out/

fuzz-build: | $(FIRST_BUILD)
	@+$(call quietly,$(FUZZ_BUILD),CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_WERROR=ON && cmake --build $(FUZZ_BUILD) $(BUILD_JOBS))
	@mkdir -p fuzz/out

fuzz-smoke: fuzz-build
	@./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_BUILD)/smoke 20 $(FUZZ_JOBS) $(FUZZ_TARGETS) -- $(FUZZ_FLAGS)

fuzz: fuzz-build
	@./fuzz/run.sh $(FUZZ_BUILD) fuzz/out/corpus $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS) -- \
	  $(FUZZ_FLAGS)

bench: build
	@./bench/run.sh $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
