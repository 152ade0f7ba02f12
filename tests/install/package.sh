#!/bin/sh
# The Debian package holds the program, its manual page and its documents and nothing else,
# declares what it runs on, and the program unpacked from it runs the dialogue over a pipe.
set -u
cpack=$1 config=$2 scratch=$3 page=$4
status=0
fail() { printf '%s\n' "$*"; status=1; }

deb=$(sh "$(dirname "$0")/pack.sh" "$cpack" "$config" "$scratch" 2>&1) || { echo "$deb"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$')
[ "$files" = "./usr/bin/product
./usr/share/doc/product/changelog.Debian.gz
./usr/share/doc/product/copyright
./usr/share/man/man1/product.1.gz" ] || fail "the package holds other files than expected:
$files"
[ "$(dpkg-deb -f "$deb" Package)" = product ] || fail "the package is not named product"
case $(dpkg-deb -f "$deb" Depends) in
  *libc6*) ;;
  *) fail "the package does not declare its C library: $(dpkg-deb -f "$deb" Depends)" ;;
esac

root=$scratch/root
dpkg -x "$deb" "$root" || exit 1
gzip -dc "$root/usr/share/man/man1/product.1.gz" | cmp -s - "$page" ||
  fail "the packed manual page differs"

printf '2 3\n\n' >"$scratch/input"
"$root/usr/bin/product" <"$scratch/input" >"$scratch/output"
code=$?
[ $code -eq 0 ] || fail "the installed program ended with exit status $code"
PYTHONPATH="$(dirname "$0")/../support" python3 -c 'import sys, dialogue_texts
sys.stdout.buffer.write(dialogue_texts.RESULT_BYTES + b"6.0000\r\n")' >"$scratch/result_line"
size=$(wc -c <"$scratch/result_line")
tail -c "$size" "$scratch/output" | cmp -s - "$scratch/result_line" ||
  fail "the output does not end with the result line: $(od -An -c "$scratch/output")"

exit $status
