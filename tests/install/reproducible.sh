#!/bin/sh
# Two release builds of the same commit, in folders of different names and lengths and one after
# the other, give the same program and the same package byte for byte, and every timestamp in
# the package is the last commit's time.
# usage: reproducible.sh CMAKE CPACK SOURCE SCRATCH JOBS [PRESET]
set -u
cmake=$1 cpack=$2 source=$3 scratch=$4 jobs=$5 preset=${6:-release}
status=0
fail() { printf '%s\n' "$*"; status=1; }

# The packaging's own default is what is tested: the time of the last commit.
unset SOURCE_DATE_EPOCH
commit_time=$(git -C "$source" log -1 --format=%ct) || exit 1

first=$scratch/a second=$scratch/second-build
make_package() {
  sh "$(dirname "$0")/release_package.sh" "$cmake" "$cpack" "$source" "$1" "$jobs" "$preset"
}
make_package "$first" || exit 1
# The second build starts in a later second than the first one ended.
ended=$(date +%s)
while [ "$(date +%s)" = "$ended" ]; do sleep 0.1; done
make_package "$second" || exit 1

same() {
  cmp -s "$1" "$2" && return 0
  fail "$3 differ:"
  sha256sum "$1" "$2"
  return 1
}
same "$first/product" "$second/product" "the programs" ||
  readelf -n "$first/product" "$second/product" | grep 'Build ID'
same "$first"/packages/*.deb "$second"/packages/*.deb "the packages"

# tar shows the times in the local zone: both sides in UTC.
expected=$(TZ=UTC date -d "@$commit_time" '+%Y-%m-%d %H:%M:%S')
other=$(dpkg-deb --fsys-tarfile "$first"/packages/*.deb | TZ=UTC tar -tv --full-time |
  grep -v " $expected ")
[ -z "$other" ] || fail "entries not stamped with the last commit's time ($expected):
$other"

exit $status
