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

# The machine field of a PE file: 014c for 32-bit x86, 8664 for x86-64, empty for anything else.
pe_machine() {
  [ -f "$1" ] || return 0
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$pe" ] || return 0
  od -An -tx2 -j$((pe + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

# 64-bit programs (and wine's own tools) take the 64-bit loader, which works with or without
# wine32; /usr/bin/wine would pick the 32-bit loader whenever wine32 is installed, even where the
# kernel cannot start it. 32-bit programs need the 32-bit loader.
loader=/usr/lib/wine/wine64
if [ "${1:-}" != --prefix ] && [ "$(pe_machine "${1:-}")" = 014c ] && [ -x /usr/lib/wine/wine ]; then
  loader=/usr/lib/wine/wine
fi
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
