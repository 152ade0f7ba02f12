#!/bin/sh
# The manual page renders without a single warning, on a UTF-8 and on a plain ASCII terminal,
# and its NAME line is one that the manual's index can read.
set -u
page=$1
status=0

for locale in C.UTF-8 C; do
  if ! warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null); then
    echo "man could not render $page in the $locale locale"
    status=1
  fi
  if [ -n "$warnings" ]; then
    echo "rendering $page in the $locale locale warns:"
    printf '%s\n' "$warnings"
    status=1
  fi
done

# The typesetter's device too: its fonts lack glyphs that a terminal can fake.
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "typesetting $page warns:"
  printf '%s\n' "$warnings"
  status=1
fi

name=$(lexgrog "$page" 2>&1)
case $name in
  *'"product - '*) ;;
  *) echo "the index cannot read the NAME line: $name"; status=1 ;;
esac

exit $status
