# Two entry points for a fresh Debian 12 machine:
#   make run    sets up, builds the program alone and starts it
#   make test   sets up, builds the program and the tests and runs every
#               test; with CI=true the build checks its invariants
#               (QN_ASSERT), and a second tree with AddressSanitizer and
#               UndefinedBehaviorSanitizer then runs the tests of the run
#               time, the native modules and the parsers there too
# and `make bench`, which builds the benchmarks and runs them.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# CI tests the program with its invariants checked. The benchmarks build
# with `make bench` alone (target `benchmarks`), never with the program or
# the tests.
CMAKE_FLAGS ?= $(if $(filter true,$(CI)),-DQN_ASSERTS=ON,)

# A sanitizer finding ends the test that made it, with a stack. The run
# time, the native modules (Lua, SQLite), the parsers in rt and utils, the
# HTTP server and client, and the model, SVG and drawing parsers (their
# damaged-input loops) take outside input; they are what the sanitizer run
# covers, which keeps CI within its time on two cores. The libraries whose
# tests these are come instrumented whole (QN_SANITIZE_WHOLE in
# CMakeLists.txt, to be kept with this list); of the others, linked for the
# damaged-input loops, the files those loops run (cmake/QnFuzzReach.cmake,
# made by scripts/fuzz-reach).
SANITIZER_ENV = UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp
SANITIZER_TESTS = rt_tests sys_tests net_tests native_tests utils_tests parser_fuzz_tests

.PHONY: setup configure build program run test sanitize bench clean

setup:
	@bash scripts/setup

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

configure: setup $(BUILD)/build.ninja

# The program and the tests (CMake's default targets).
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and what it needs at run time (its assets, the samples
# project), nothing else.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quarnel

run: program
	@$(BUILD)/quarnel $(ARGS)

# The end-to-end tests, three runs of a third each, wait on the program's
# window far more than they compute: they run beside the other binaries
# rather than take their places (their report follows the others'). With
# CI=true the sanitizer tree builds meanwhile at the lowest priority: the
# tests wait on sockets, windows and timers much of their time and take the
# cores back whenever they want them. Its own suite runs after.
test: build $(if $(filter true,$(CI)),$(ASAN_BUILD)/build.ninja)
	@san=; asan=$(abspath $(ASAN_BUILD)); if [ "$${CI:-}" = true ]; then \
	  nice -n 19 cmake --build "$$asan" -j $(JOBS) --target $(SANITIZER_TESTS) >"$$asan/build-output.log" 2>&1 & san=$$!; \
	fi; \
	cd $(BUILD) && { ctest --output-on-failure -R '^e2e_tests' -j 3 >e2e-tests.log 2>&1 & e2e=$$!; \
	  ctest --output-on-failure -E '^e2e_tests' -j $(JOBS); others=$$?; \
	  wait $$e2e; ends=$$?; cat e2e-tests.log; }; \
	built=0; if [ -n "$$san" ]; then wait $$san; built=$$?; cat "$$asan/build-output.log"; fi; \
	[ $$others -eq 0 ] && [ $$ends -eq 0 ] && [ $$built -eq 0 ]
	@if [ "$${CI:-}" = true ]; then $(MAKE) --no-print-directory sanitize; fi

$(ASAN_BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQN_SANITIZE=ON -DQN_BUILD_BENCH=OFF >/dev/null

sanitize: setup $(ASAN_BUILD)/build.ninja
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(SANITIZER_TESTS)
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) \
	  -R '^($(subst $() ,|,$(strip $(SANITIZER_TESTS))))(_[0-9]+)?$$'


bench: configure
	@cmake -S . -B $(BUILD) -DQN_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
