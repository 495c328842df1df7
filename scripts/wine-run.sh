#!/usr/bin/env bash
# Runs a Windows program under wine, quietly and without a display:
#   wine-run.sh PROGRAM [ARGUMENTS...]
# The wine prefix is $WINEPREFIX (the tests set one inside the build folder), else one in
# the user's cache folder; it is created on first use. The program's exit status is kept.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
prefix=${WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/vlmbintool-wine}
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=win64
# No prompts to install the .NET or HTML runtimes, no window.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
# Wine turns Windows file names into Linux ones in the encoding of the locale: UTF-8
# always, whatever locale the caller has.
export LC_ALL=C.UTF-8
mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/.vlm-ready" ]; then
  # Several tests may start at once: one of them creates the prefix, the others wait.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.vlm-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$prefix/.vlm-ready"
  fi
  flock -u 9
  exec 9>&-
fi
# A server that stays up for a while between programs: runs in quick succession then never
# meet a server that is shutting down (wine reports "a wine server seems to be running,
# but I cannot connect to it" when they do). A server already running is kept.
wineserver -p30 >/dev/null 2>&1 || true
# Wine leaves helper processes (its server and services) running for a few seconds after
# the program ends, and they inherit the program's standard output and error; whoever
# reads those through a pipe would wait for them. So, unless both are terminals, the
# program writes into files that are passed on once it ends.
if [ -t 1 ] && [ -t 2 ]; then
  exec wine "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
wine "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
