# Front door: `make run` and `make test` work on a fresh machine.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all bootstrap bootstrap-demo configure configure-demo build build-asan build-fuzz run package test check \
	fuzz bench format clean

all: build

# `make run` installs only what the program's build and the demo need; every other task also installs
# what the tests, the sanitizer and fuzz builds, the benchmarks and the package use.
bootstrap:
	scripts/bootstrap

bootstrap-demo:
	scripts/bootstrap demo

# The demo's build leaves the tests out where their framework is not installed; every other build
# has them, and builds the benchmarks too, so that a change that breaks one fails `make test` (which
# never runs them: `make bench` does, in a Release build of its own).
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)
configure: bootstrap
	$(CONFIGURE) -DGLINTPOST_TESTS=ON -DGLINTPOST_BENCH=ON

configure-demo: bootstrap-demo
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite again under AddressSanitizer, leaks included, and UndefinedBehaviorSanitizer.
build-asan: bootstrap
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DGLINTPOST_ASAN=ON $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)

# Every finding fails; only leaks of other projects' libraries may be suppressed, in lsan.supp with the
# reason. A failed allocation returns null as it does without the sanitizer: the program handles it.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:allocator_may_return_null=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# libFuzzer targets (tests/fuzz/README.md), in a clang build of their own. `make test` runs each for
# FUZZ_SMOKE_SECONDS and `make fuzz` for FUZZ_SECONDS, side by side, as many at once as there are
# cores, so that a run takes about as long as one target's on a machine with a core for each.
FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 60
FUZZ_TARGETS ?=
build-fuzz: bootstrap
	CXX=$(FUZZ_CXX) cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINTPOST_FUZZ=ON
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzz

fuzz: build-fuzz
	$(SANITIZER_ENV) scripts/run-fuzz $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The demonstration needs the program only, not the test suite. Its status is the program's.
run: configure-demo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glintpost
	scripts/run-demo $(BUILD_DIR)

# The Debian package, $(BUILD_DIR)/glintpost_<version>_<architecture>.deb, with what the program needs
# installed (the menu entry, icons, manual page), no tests.
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glintpost glintpost_desktop_files
	cd $(BUILD_DIR) && cpack -G DEB

# In random order and two at a time: no test may rely on another having run before it, or not beside it.
# A build folder without tests fails rather than passes.
CTEST_ARGS ?= --schedule-random -j2 --output-on-failure --timeout 600 --no-tests=error
# LeakSanitizer's check at exit stops every thread with a tracer, which on a loaded machine has crashed
# ("Tracer caught signal 11") after a case had passed. Such a case runs once more; a real finding fails
# again, and the regular build's run above retries nothing.
# Tests labelled "apps" drive browsers and text editors, whose run adds minutes and nothing that
# the sanitizers check: the program's side of them runs there in the other e2e and app tests.
SANITIZER_CTEST_ARGS ?= --repeat until-pass:2 -LE apps
test: build build-asan build-fuzz
	scripts/test-session ctest --test-dir $(BUILD_DIR) $(CTEST_ARGS)
	$(SANITIZER_ENV) scripts/test-session ctest --test-dir $(BUILD_DIR)-asan $(CTEST_ARGS) $(SANITIZER_CTEST_ARGS)
	$(SANITIZER_ENV) scripts/run-fuzz $(BUILD_DIR)-fuzz $(FUZZ_SMOKE_SECONDS)

# The quick loop: the regular build's tests that need no display, the layer check among them. A few of
# them use the keyring or a storage server, hence the test session.
check: build
	scripts/test-session ctest --test-dir $(BUILD_DIR) -L core $(CTEST_ARGS)

bench: bootstrap
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DGLINTPOST_BENCH=ON
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	scripts/test-session scripts/run-bench $(BUILD_DIR)-bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-asan $(BUILD_DIR)-fuzz
