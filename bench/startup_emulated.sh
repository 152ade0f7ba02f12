#!/usr/bin/env bash
# A whole piped run of a cross build's program against an empty static C program and the least
# static C program doing the same job, all built for that processor and run under the same
# qemu-user, runs alternated, as ratios to the empty program.
# usage: bench/startup_emulated.sh [ARCH [ROUNDS]]   (ARCH a cross preset, arm64 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-arm64}
rounds=${2:-500}
triplet=$(sed -n 's/^set(PRODUCT_CROSS_TRIPLET \(.*\))$/\1/p' "cmake/linux-$arch.cmake")
emulator=$(sed -n 's/^set(PRODUCT_CROSS_EMULATOR \(.*\))$/\1/p' "cmake/linux-$arch.cmake")
[ -n "$emulator" ] || { echo "the $arch build runs on this machine itself: bench/startup.sh" >&2; exit 1; }
out=build/bench-startup-$arch
mkdir -p "$out"
cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch" --target product -j4 >/dev/null
"$triplet-gcc" -O2 -static -o "$out/empty" bench/empty.c
"$triplet-gcc" -O2 -static -I tests -o "$out/least" bench/least.c
"${CXX:-g++}" -O2 -std=c++20 -o "$out/startup_ratio" bench/startup_ratio.cpp
"$out/startup_ratio" --emulator "$(command -v "$emulator")" "$rounds" "$out/empty" "$out/least" \
  "build-$arch/product"
