#!/bin/sh
# Brings the Debian packages and locales that the tests need: installs them when run as root,
# otherwise names the command that does. Prints nothing when all is there.
set -eu

# The test libraries; the terminal mirror's emulator; the fuzzing compiler with its runtime; the
# format check; the manual page's renderers; the package's tools; the Windows build and 32-bit
# Wine; the Linux builds for other processors and the emulator that runs their tests (GoogleTest
# is built there from libgtest-dev's sources); the terminal tests; the real kitty on a virtual
# display, with a font, the font library it loads at run time and a renderer.
PACKAGES="libgtest-dev libbenchmark-dev libvterm-dev
clang libclang-rt-dev clang-format
groff-base man-db dpkg-dev lintian
g++-mingw-w64-i686 wine wine32:i386
g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-powerpc64le-linux-gnu
g++-s390x-linux-gnu qemu-user-static
tmux locales
kitty xvfb xdotool fonts-dejavu-core libfontconfig1 libgl1-mesa-dri"

# name input charmap: Wine's Russian code pages come from ru_RU.UTF-8; the terminal tests show
# the console in each character set that a locale can name.
LOCALES="ru_RU.UTF-8 ru_RU UTF-8
ru_RU.KOI8-R ru_RU KOI8-R
uk_UA.KOI8-U uk_UA KOI8-U
ru_RU.ISO-8859-5 ru_RU ISO-8859-5
en_US.ISO-8859-1 en_US ISO-8859-1
ru_RU.CP1251 ru_RU CP1251
ru_RU.IBM866 ru_RU IBM866"

# What `locale -a` lists for a name: lower case, without '-' in the character set.
normal_name() {
  printf '%s\n' "$1" | sed 's/-//g; y/ABCDEFGHIJKLMNOPQRSTUVWXYZ/abcdefghijklmnopqrstuvwxyz/'
}

missing_packages() {
  # One query for all: a package dpkg has never heard of is missing too.
  # shellcheck disable=SC2086
  installed=$(dpkg-query -W -f='${Package}:${Architecture} ${db:Status-Status}\n' $PACKAGES \
    2>/dev/null || true)
  for package in $PACKAGES; do
    case $package in
      *:*) want=$package ;;
      *) want="$package:" ;;
    esac
    printf '%s\n' "$installed" | grep -q "^$want[^ ]* installed$" || printf '%s\n' "$package"
  done
}

missing_locales() {
  available=$(locale -a 2>/dev/null | sed 's/-//g; y/ABCDEFGHIJKLMNOPQRSTUVWXYZ/abcdefghijklmnopqrstuvwxyz/')
  printf '%s\n' "$LOCALES" | while read -r name input charmap; do
    printf '%s\n' "$available" | grep -qx "$(normal_name "$name")" ||
      printf '%s %s %s\n' "$name" "$input" "$charmap"
  done
}

packages=$(missing_packages)
locales=$(missing_locales)
[ -z "$packages" ] && [ -z "$locales" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "$0: the tests lack $(printf '%s\n' "$packages" "$locales" | awk 'NF { print $1 }' |
    paste -sd' ' -); run: sudo $0" >&2
  exit 1
fi

if [ -n "$packages" ]; then
  export DEBIAN_FRONTEND=noninteractive
  case $packages in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
  esac
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi
# Installing the locales package may have rebuilt the locale archive: look again.
missing_locales | while read -r name input charmap; do
  localedef -i "$input" -f "$charmap" "$name"
done
