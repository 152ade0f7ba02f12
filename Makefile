# Front door: `make run` builds and runs the program, `make test` checks the format, builds
# (plain, sanitized, software unit and Windows) and runs every test, `make windows` builds
# build-windows/product.exe.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

# Each preset's build folder, as CMakePresets.json names it.
dir_release := build-release
dir_default := build
dir_sanitize := build-sanitize
dir_soft := build-soft
dir_windows := build-windows
dir_fuzz := build-fuzz

# The project's C++ sources, wherever they live outside the build folders.
CXX_SOURCES = $(shell find . \( -path './build*' -o -path ./.git \) -prune -o \
                -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

BUILDS := build-release build-default build-sanitize build-soft build-windows
# Lines of a failed build's log that are progress, not diagnostics.
BUILD_NOISE := ^\[ *[0-9]+%\]|^g?make\[[0-9]+\]: (Entering|Leaving) directory|^Consolidate compiler

.PHONY: all build run windows setup test install package format format-check bench fuzz clean $(BUILDS)

all: build

build: build-release

# build-PRESET: configure and build quietly; the build's log is shown only when it fails.
$(BUILDS): build-%:
	@echo "Building $* in $(dir_$*)/ ..."
	@cmake --preset $* >/dev/null
	@cmake --build --preset $* -j $(JOBS) >$(dir_$*)/build.log 2>&1 || \
	  { grep -Ev "$(BUILD_NOISE)" $(dir_$*)/build.log; exit 1; }

run: build-release
	@./$(dir_release)/product

windows: build-windows

# The Debian packages and locales the tests need: installed as root, named otherwise.
setup:
	@tools/setup.sh

# The software unit's build runs every test of the program again, the x87 left aside. The Windows
# tests compare product.exe under Wine with the Linux build, so they come last; their first test
# checks that Wine and the rest are installed and names what is missing.
test: setup format-check build-default build-sanitize build-soft build-windows
	ctest --preset default -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	ctest --preset soft -j $(JOBS)
	ctest --preset windows -j $(JOBS)

# Installs the program and its manual page under $(DESTDIR)$(PREFIX).
install: build-release
	DESTDIR="$(DESTDIR)" cmake --install $(dir_release) --prefix "$(PREFIX)" --strip

# A Debian package (a ZIP archive on Windows) in build-release/packages/.
package: build-release
	cpack --config $(dir_release)/CPackConfig.cmake -B $(dir_release)/packages

format:
	@clang-format -i $(CXX_SOURCES)

format-check:
	@clang-format --dry-run -Werror $(CXX_SOURCES)

# Every fuzz target for FUZZ_SECONDS each (clang with its fuzzing engine).
fuzz: setup
	FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) fuzz/run.sh

# The number text against the standard and the C library, and the software 80-bit unit against the
# x87, pinned to one core (BENCH_CORE, the last by default); then whole piped runs of the program
# on each unit.
bench: build-default build-soft
	python3 bench/real_text_ratios.py $(dir_default)/bench/product_bench \
	  $(if $(BENCH_CORE),--core $(BENCH_CORE))
	python3 bench/float80_ratios.py $(dir_soft)/bench/float80_bench \
	  $(if $(BENCH_CORE),--core $(BENCH_CORE))
	bench/softunit_run.sh

clean:
	rm -rf $(dir_release) $(dir_default) $(dir_sanitize) $(dir_soft) $(dir_windows) $(dir_fuzz)
