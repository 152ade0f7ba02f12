#!/usr/bin/env bash
# A whole piped run of the release program against an empty static C program, the least static
# C program doing the same job and the release program linked dynamically, runs alternated, as
# ratios to the empty program.
# usage: bench/startup.sh [ROUNDS]   (builds the release program, build-release/product, first)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2000}
out=build/bench-startup
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build --preset release -j6 >/dev/null
if readelf -l build-release/product | grep -q "program interpreter"; then
  echo "build-release/product needs the dynamic loader" >&2
  exit 1
fi
cmake --preset release -B "$out/dynamic" -DPRODUCT_STATIC=OFF >/dev/null
cmake --build "$out/dynamic" --target product -j6 >/dev/null
cc=${CC:-gcc}
"$cc" -O2 -static -o "$out/empty" bench/empty.c
"$cc" -O2 -static -I tests -o "$out/least" bench/least.c
"${CXX:-g++}" -O2 -std=c++20 -o "$out/startup_ratio" bench/startup_ratio.cpp
"$out/startup_ratio" "$rounds" "$out/empty" "$out/least" build-release/product \
  "$out/dynamic/product"
