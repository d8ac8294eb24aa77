#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own throwaway 32-bit prefix.
# Usage: wine-run.sh PROGRAM.exe [ARGS...]; WINEPREFIX defaults to <this build>/wineprefix.
#        wine-run.sh --server   runs the prefix's wine server in the foreground until killed.
# Windows get the display of the test session (tests/support/session.sh) when none is set.
set -euo pipefail

build_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes the Windows ANSI code page from the locale; this one gives code page 1252.
export LC_ALL=C.UTF-8
# Mono and Gecko are never needed, and their installers would ask questions.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ ! -f "$WINEPREFIX/.tavrel-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Parallel tests may race to create the prefix: one creates it, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tavrel-ready" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot --init >/dev/null 2>&1 || true
    wineserver --wait
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
    # Windows has Courier New; a bare prefix would fall back to a proportional face.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
      /d 'Liberation Mono' /f >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.tavrel-ready"
  fi
  exec 9>&-
fi

if [ -z "${DISPLAY:-}" ] && [ -f "$build_dir/session/display" ]; then
  export DISPLAY="$(cat "$build_dir/session/display")"
fi
if [ "${1:-}" = --server ]; then
  exec wineserver --foreground --persistent
fi
exec wine "$@"
