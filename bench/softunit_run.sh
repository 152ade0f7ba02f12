#!/usr/bin/env bash
# A whole piped run of the release program with the software 80-bit unit forced, against the
# same program on the x87 and an empty static C program, runs alternated, as ratios to the x87's.
# usage: bench/softunit_run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2000}
out=build/bench-softunit
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build --preset release -j6 >/dev/null
cmake --preset release -B "$out/soft" -DPRODUCT_SOFT_FPU=ON >/dev/null
cmake --build "$out/soft" --target product -j6 >/dev/null
"${CC:-gcc}" -O2 -static -o "$out/empty" bench/empty.c
"${CXX:-g++}" -O2 -std=c++20 -o "$out/startup_ratio" bench/startup_ratio.cpp
"$out/startup_ratio" "$rounds" build-release/product "$out/soft/product" "$out/empty"
