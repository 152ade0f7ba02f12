#!/bin/sh
# The set-up script against stubbed package and locale tools: with everything there it prints
# nothing and installs nothing; as root it installs exactly what is missing (a package whose
# configuration files alone are left counts as missing; a missing locale alone is made without
# touching the packages); as another user it names the command to run in one line and changes
# nothing.
set -u
setup=$1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { printf '%s\n' "$*"; status=1; }

# The stubs answer from files in the scratch folder and record what they are asked to do.
mkdir "$scratch/bin"
# The installed file has a line a package dpkg knows: its name, with =STATE after it when its
# state is not "installed" (such as config-files, for a package removed but not purged).
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do
  case $package in -*) continue ;; esac
  case $package in *:*) name=$package ;; *) name=$package:amd64 ;; esac
  awk -F= -v package="$package" -v name="$name" \
    '$1 == package { print name, (NF > 1 ? $2 : "installed") }' "$STUB/installed"
done
exit 0
STUB
cat >"$scratch/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB/log"
STUB
cat >"$scratch/bin/dpkg" <<'STUB'
#!/bin/sh
case $1 in
  --print-foreign-architectures) cat "$STUB/architectures" ;;
  *) echo "dpkg $*" >>"$STUB/log" ;;
esac
STUB
cat >"$scratch/bin/locale" <<'STUB'
#!/bin/sh
cat "$STUB/locales"
STUB
cat >"$scratch/bin/localedef" <<'STUB'
#!/bin/sh
echo "localedef $*" >>"$STUB/log"
STUB
cat >"$scratch/bin/id" <<'STUB'
#!/bin/sh
cat "$STUB/uid"
STUB
chmod +x "$scratch/bin/"*

all_packages="libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev clang-format
groff-base man-db dpkg-dev lintian g++-mingw-w64-i686 wine wine32:i386 tmux locales kitty xvfb
xdotool fonts-dejavu-core libfontconfig1 libgl1-mesa-dri"
all_locales="C
C.utf8
POSIX
en_US.iso88591
ru_RU.cp1251
ru_RU.ibm866
ru_RU.iso88595
ru_RU.koi8r
ru_RU.utf8
uk_UA.koi8u"

# run UID INSTALLED LOCALES ARCHITECTURES: the script's exit status, its output in out and what
# it did in log.
run() {
  printf '%s\n' $2 >"$scratch/installed"
  printf '%s\n' "$3" >"$scratch/locales"
  printf '%s' "$4" >"$scratch/architectures"
  echo "$1" >"$scratch/uid"
  : >"$scratch/log"
  STUB=$scratch PATH="$scratch/bin:$PATH" sh "$setup" >"$scratch/out" 2>&1
}

# did WHAT EXPECTED: the run as root ended well, printed nothing and did exactly EXPECTED.
did() {
  [ $code -eq 0 ] || fail "$1: exit status $code: $(cat "$scratch/out")"
  [ ! -s "$scratch/out" ] || fail "$1, it printed: $(cat "$scratch/out")"
  [ "$(cat "$scratch/log")" = "$2" ] || fail "$1, it did:
$(cat "$scratch/log")
expected:
$2"
}

run 0 "$all_packages" "$all_locales" "i386"
code=$?
did "everything there" ""

missing_some=$(printf '%s\n' $all_packages | grep -vx -e tmux -e wine32:i386 -e lintian)
run 0 "$missing_some" "$(printf '%s\n' "$all_locales" | grep -v koi8r)" ""
code=$?
did "as root" "dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends lintian wine32:i386 tmux
localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R"

run 0 "$all_packages" "$(printf '%s\n' "$all_locales" | grep -v ibm866)" "i386"
code=$?
did "as root with every package there and one locale missing" \
  "localedef -i ru_RU -f IBM866 ru_RU.IBM866"

removed=$(printf '%s\n' $all_packages | sed 's/^tmux$/tmux=config-files/')
run 0 "$removed" "$all_locales" "i386"
code=$?
did "as root with a package's configuration files alone left" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tmux"

run 1000 "$missing_some" "$all_locales" "i386"
code=$?
[ $code -ne 0 ] || fail "as another user with packages missing: exit status 0"
[ "$(wc -l <"$scratch/out")" -eq 1 ] || fail "as another user it printed: $(cat "$scratch/out")"
grep -q "lintian wine32:i386 tmux; run: sudo " "$scratch/out" ||
  fail "the line names neither what is missing nor the command: $(cat "$scratch/out")"
[ ! -s "$scratch/log" ] || fail "as another user it did: $(cat "$scratch/log")"

exit $status
