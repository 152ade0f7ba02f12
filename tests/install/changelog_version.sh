#!/bin/sh
# The package's Debian revision comes from the changelog's top entry, and a top entry for
# another version than the project's stops the configure with a message naming the version.
# Each case configures a copy of the source whose changelog begins with the case's line.
# usage: changelog_version.sh CMAKE SOURCE SCRATCH
set -u
cmake=$1 source=$2 scratch=$3
status=0
fail() { printf '%s\n' "$*"; status=1; }

rm -rf "$scratch" && mkdir -p "$scratch/source" || exit 1
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch/source" -xf - ||
  exit 1
version=$(sed -n 's/^project(product VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in $source/CMakeLists.txt"; exit 1; }
changelog=$scratch/source/doc/debian/changelog
config=$scratch/build/CPackConfig.cmake

# configure TOP_LINE: the configure's exit status; its output in $scratch/log.
configure() {
  sed -i "1c\\
$1" "$changelog"
  rm -f "$config"
  "$cmake" -S "$scratch/source" -B "$scratch/build" -DBUILD_TESTING=OFF >"$scratch/log" 2>&1
}

# The top line, and the Debian revision it gives, or "stops".
while read -r expected line; do
  top=$(printf '%s' "$line" | sed "s/VERSION/$version/g")
  configure "$top"
  code=$?
  if [ "$expected" = stops ]; then
    [ $code -ne 0 ] || fail "'$top': the configure went on"
    # CMake folds its messages: the words are looked for across the lines.
    tr -s ' \n' '  ' <"$scratch/log" | grep -q "it needs an entry for version $version" ||
      fail "'$top': the configure did not name the version it needs: $(cat "$scratch/log")"
  else
    [ $code -eq 0 ] || fail "'$top': the configure failed: $(cat "$scratch/log")"
    grep -q "^set(CPACK_DEBIAN_PACKAGE_RELEASE \"$expected\")" "$config" 2>/dev/null ||
      fail "'$top': the package's revision is not $expected"
  fi
done <<'CASES'
1 product (VERSION-1) unstable; urgency=medium
7 product (VERSION-7) unstable; urgency=medium
stops product (9VERSION-1) unstable; urgency=medium
stops product (VERSION.1-1) unstable; urgency=medium
stops product (VERSION) unstable; urgency=medium
stops other (VERSION-1) unstable; urgency=medium
CASES

exit $status
