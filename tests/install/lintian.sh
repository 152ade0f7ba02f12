#!/bin/sh
# The release package passes lintian with the profile Debian 12 ships: no error, no warning, and
# every override it carries still matches a tag.
# usage: lintian.sh CMAKE CPACK SOURCE SCRATCH JOBS [PRESET]
set -u
cmake=$1 cpack=$2 source=$3 scratch=$4 jobs=$5 preset=${6:-release}

sh "$(dirname "$0")/release_package.sh" "$cmake" "$cpack" "$source" "$scratch" "$jobs" "$preset" ||
  exit 1
set -- "$scratch"/packages/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one package, found: $*"; exit 1; }

# Info tags show but pass (unused overrides are among them). As root lintian says that it should
# not run as root; that line is not about the package.
report=$(lintian --info --display-info --fail-on error,warning "$1" 2>&1)
status=$?
report=$(printf '%s\n' "$report" | grep -v '^running with root privileges')
[ -z "$report" ] || printf '%s\n' "$report"
[ $status -eq 0 ] || { echo "lintian finds errors or warnings (status $status)"; exit 1; }
if printf '%s\n' "$report" | grep -Eq '(unused|mismatched)-override'; then
  echo "an override matches nothing in the package"
  exit 1
fi
