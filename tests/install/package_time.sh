#!/bin/sh
# A time given in SOURCE_DATE_EPOCH stamps every entry of the Debian package: the members of the
# archive, and each file and folder of its control and data parts.
# usage: package_time.sh CPACK CONFIG SOURCE SCRATCH
set -u
cpack=$1 config=$2 source=$3 scratch=$4
status=0
fail() { printf '%s\n' "$*"; status=1; }

# A time no commit of this project has: a package stamped with the last commit's time instead
# fails.
SOURCE_DATE_EPOCH=1000000000
export SOURCE_DATE_EPOCH
[ "$(git -C "$source" log -1 --format=%ct 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ] ||
  { echo "the last commit has the time of the test: choose another"; exit 1; }

deb=$(sh "$(dirname "$0")/pack.sh" "$cpack" "$config" "$scratch" 2>&1) || { echo "$deb"; exit 1; }

# ar and tar show the times in the local zone: all in UTC.
members=$(TZ=UTC ar tv "$deb") || exit 1
stamp=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M %Y')
other=$(printf '%s\n' "$members" | grep -v " $stamp ")
[ -z "$other" ] || fail "archive members not stamped $stamp:
$other"
[ "$(printf '%s\n' "$members" | wc -l)" -eq 3 ] || fail "not the three members: $members"

stamp=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
for part in ctrl fsys; do
  entries=$(dpkg-deb --$part-tarfile "$deb" | TZ=UTC tar -tv --full-time) || exit 1
  [ -n "$entries" ] || fail "the $part part holds nothing"
  other=$(printf '%s\n' "$entries" | grep -v " $stamp ")
  [ -z "$other" ] || fail "$part entries not stamped $stamp:
$other"
done

exit $status
