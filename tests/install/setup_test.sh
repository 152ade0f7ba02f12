#!/bin/sh
# The set-up script against stubbed package and locale tools: with everything there it prints
# nothing and installs nothing; as root it installs exactly what is missing; as another user it
# names the command to run in one line and changes nothing.
set -u
setup=$1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { printf '%s\n' "$*"; status=1; }

# The stubs answer from files in the scratch folder and record what they are asked to do.
mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do
  case $package in -*) continue ;; esac
  case $package in *:*) name=$package ;; *) name=$package:amd64 ;; esac
  grep -qx "$package" "$STUB/installed" && echo "$name installed"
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
groff-base man-db dpkg-dev lintian g++-mingw-w64-i686 wine wine32:i386 g++-aarch64-linux-gnu
g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu
qemu-user-static tmux locales kitty xvfb xdotool fonts-dejavu-core libfontconfig1 libgl1-mesa-dri"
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

run 0 "$all_packages" "$all_locales" "i386"
code=$?
[ $code -eq 0 ] || fail "everything there: exit status $code"
[ ! -s "$scratch/out" ] || fail "everything there, it printed: $(cat "$scratch/out")"
[ ! -s "$scratch/log" ] || fail "everything there, it did: $(cat "$scratch/log")"

missing_some=$(printf '%s\n' $all_packages | grep -vx -e tmux -e wine32:i386 -e lintian)
run 0 "$missing_some" "$(printf '%s\n' "$all_locales" | grep -v koi8r)" ""
code=$?
[ $code -eq 0 ] || fail "as root: exit status $code: $(cat "$scratch/out")"
expected="dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends lintian wine32:i386 tmux
localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R"
[ "$(cat "$scratch/log")" = "$expected" ] || fail "as root it did:
$(cat "$scratch/log")
expected:
$expected"

run 1000 "$missing_some" "$all_locales" "i386"
code=$?
[ $code -ne 0 ] || fail "as another user with packages missing: exit status 0"
[ "$(wc -l <"$scratch/out")" -eq 1 ] || fail "as another user it printed: $(cat "$scratch/out")"
grep -q "lintian wine32:i386 tmux; run: sudo " "$scratch/out" ||
  fail "the line names neither what is missing nor the command: $(cat "$scratch/out")"
[ ! -s "$scratch/log" ] || fail "as another user it did: $(cat "$scratch/log")"

exit $status
