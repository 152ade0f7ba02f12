#!/bin/sh
# Makes the release package as `make package` does, in FOLDER instead of build-release/: the
# release preset's program and documents (or PRESET's, a cross build's), packed into
# FOLDER/packages.
# usage: release_package.sh CMAKE CPACK SOURCE FOLDER JOBS [PRESET]
set -u
cmake=$1 cpack=$2 source=$3 folder=$4 jobs=$5 preset=${6:-release}

rm -rf "$folder" && mkdir -p "$folder" || exit 1
log=$folder/package.log
if ! { "$cmake" -S "$source" --preset "$preset" -B "$folder" &&
  "$cmake" --build "$folder" --target product docs -j "$jobs" &&
  "$cpack" --config "$folder/CPackConfig.cmake" -B "$folder/packages"; } >"$log" 2>&1; then
  echo "making the release package in $folder failed:"
  cat "$log"
  exit 1
fi
