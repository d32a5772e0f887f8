#!/usr/bin/env bash
# Runs a Windows program under wine with the build's own wine prefix, quietly, without the
# Mono and Gecko installers. The prefix is the one given, else VX_WINEPREFIX, else "wineprefix"
# beside the build tree's CMakeCache.txt found from the working directory up; the first caller
# makes it, under a lock.
#   wine-run.sh [--wineprefix=DIR] PROGRAM [ARGS...]
#   wine-run.sh [--wineprefix=DIR] --prefix      only make the prefix
set -euo pipefail

case "${1:-}" in
  --wineprefix=*) VX_WINEPREFIX=${1#--wineprefix=}; shift ;;
esac

if [ -z "${VX_WINEPREFIX:-}" ]; then
  d=$PWD
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] || d=${TMPDIR:-/tmp}
  VX_WINEPREFIX=$d/wineprefix
fi
export WINEPREFIX=$VX_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The 64-bit loader runs 64-bit programs with or without wine32; /usr/bin/wine would pick the
# 32-bit loader whenever wine32 is installed, even where the kernel cannot run it.
loader=/usr/lib/wine/wine64
if [ ! -x "$loader" ]; then loader=$(command -v wine64 || command -v wine); fi
export WINELOADER=${WINELOADER:-$loader}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi

[ "${1:-}" = --prefix ] && exit 0
exec "$WINELOADER" "$@"
