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

# This wine has no preloader to keep its fixed addresses free before the loader starts, and the
# kernel starts a randomised program's heap anywhere in the gigabyte above the loader (which sits
# at 0x7d000000). Now and then that heap covers 0x7ffe0000, where every Windows process maps its
# shared user data page: the program then ends with code 1 before running a line ("failed to map
# the shared user data", unseen under WINEDEBUG=-all). Without address randomisation the heap
# starts right after the loader, far below that page; the processes the program starts inherit
# the setting. Where the sandbox refuses the setting, programs run as they are.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "${fixed_layout[@]}" "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi

[ "${1:-}" = --prefix ] && exit 0

# The first window a program opens makes wine start the desktop process, which takes the
# program's standard error with it and stays until a second after the last program using the
# desktop has ended. A reader that waits for the end of the program's output, as ctest does,
# would wait for that desktop too: well past the program's end, up to the end of every windowed
# test running beside it, and so past its time limit. Where our standard error is such a pipe,
# the program's goes to a deleted file instead, copied to ours while the program lives; the
# program keeps this process id, so whoever started it still waits for it and can stop it.
if [ -p /dev/stderr ] || [ -S /dev/stderr ]; then
  err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
  exec 3<"$err" 4>"$err"
  rm -f "$err"
  tail -c +1 -s 0.05 -f --pid=$$ <&3 >&2 3<&- 4>&- &
  exec 2>&4 3<&- 4>&-
fi
exec "${fixed_layout[@]}" "$WINELOADER" "$@"
