#!/bin/sh
# Packs the build that CONFIG describes into a Debian package in a fresh SCRATCH folder and
# prints the package's path; says why on the standard error when that fails.
# usage: pack.sh CPACK CONFIG SCRATCH
set -u
cpack=$1 config=$2 scratch=$3

rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
if ! "$cpack" -G DEB --config "$config" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
set -- "$scratch"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one package, found: $*" >&2; exit 1; }
printf '%s\n' "$1"
