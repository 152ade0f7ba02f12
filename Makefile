# Front door: `make run` builds and runs the program, `make test` builds and runs every test,
# `make windows` builds the 32-bit Windows program build-windows/product.exe.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test build windows bench clean

all: build

build:
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: build
	./build/product

windows:
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The Windows tests compare product.exe under Wine with the Linux build, so they come last; their
# first test checks that Wine and the rest are installed and names what is missing.
test:
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS)

bench: build
	./build/bench/product_bench

clean:
	rm -rf build build-sanitize build-windows
