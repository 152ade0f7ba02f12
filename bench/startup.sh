#!/usr/bin/env bash
# A whole piped run of the release program against an empty static C program and the least
# static C program doing the same job, runs alternated, as ratios to the empty program.
# usage: bench/startup.sh [ROUNDS]   (builds build/product first if need be)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2000}
out=build/bench-startup
mkdir -p "$out"
[ -x build/product ] || { cmake --preset default >/dev/null && cmake --build --preset default -j8 --target product >/dev/null; }
cc=${CC:-gcc}
"$cc" -O2 -static -o "$out/empty" bench/empty.c
"$cc" -O2 -static -o "$out/least" bench/least.c
"${CXX:-g++}" -O2 -std=c++20 -o "$out/startup_ratio" bench/startup_ratio.cpp
"$out/startup_ratio" "$rounds" "$out/empty" "$out/least" build/product
