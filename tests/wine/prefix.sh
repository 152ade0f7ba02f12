#!/bin/sh
# Checks that this machine can run the Windows tests and makes the 32-bit Wine prefix they share,
# once: it lives outside the checkout ($WINEPREFIX) and is reused from run to run.
set -eu

missing=""
for package in g++-mingw-w64-i686 wine wine32:i386 tmux locales; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing="$missing $package"
done
if [ -n "$missing" ]; then
  echo "The Windows tests cannot run: missing Debian package(s):$missing" >&2
  echo "(.ci/run installs them: dpkg --add-architecture i386; apt-get install$missing)" >&2
  exit 1
fi
if ! locale -a | grep -qix 'ru_RU\.utf-\?8'; then
  echo "The Windows tests cannot run: the locale ru_RU.UTF-8 is missing" >&2
  echo "(.ci/run generates it: package locales, ru_RU.UTF-8 in /etc/locale.gen, locale-gen)" >&2
  exit 1
fi

: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the tests}"
export WINEPREFIX WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  WINEARCH=win32 wineboot -i
  wineserver -w
fi
