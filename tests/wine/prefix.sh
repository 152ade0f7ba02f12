#!/bin/sh
# Checks that this machine can run the Windows tests and makes the 32-bit Wine prefix they share,
# once: it lives outside the checkout ($WINEPREFIX, named after the Wine version) and is reused.
# usage: prefix.sh WINE_VERSION (what `wine --version` said when the build was configured)
set -eu
configured_version=$1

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
version=$(wine --version)
if [ "$version" != "$configured_version" ]; then
  echo "Wine is now '$version'; the build was configured with '$configured_version'," >&2
  echo "whose prefix this is: configure build-windows again (make test does)" >&2
  exit 1
fi

: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the tests}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Made under a name of its own and renamed once whole, so that an interrupted run leaves no
  # half-made prefix behind to be reused, and two first runs at once each make their own.
  draft="$WINEPREFIX.making.$$"
  trap '[ ! -d "$draft" ] || { WINEPREFIX=$draft wineserver -k 2>/dev/null || :; rm -rf "$draft"; }' EXIT
  trap 'exit 1' INT TERM HUP
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Without Mono and Gecko the first boot offers no installer of them: headless, with or without
  # an X display, it neither waits for an answer nor downloads.
  WINEPREFIX=$draft WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
  WINEPREFIX=$draft wineserver -w
  mv -T "$draft" "$WINEPREFIX" 2>/dev/null || [ -f "$WINEPREFIX/system.reg" ] || {
    echo "could not put the new Wine prefix at $WINEPREFIX" >&2
    exit 1
  }
fi
