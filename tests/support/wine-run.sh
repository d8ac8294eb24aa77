#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own throwaway prefix (32- or 64-bit, as built).
# Usage: wine-run.sh PROGRAM.exe [ARGS...]; WINEPREFIX defaults to <this build>/wineprefix.
#        wine-run.sh --server         runs the prefix's wine server in the foreground until killed.
#        wine-run.sh --wineserver ARGS  runs the prefix's wine server with ARGS (-k, --wait).
#        wine-run.sh --check          exits 0 when this machine can run the build's programs, else
#                                     prints why not and exits 1.
# Windows get the display of the test session (tests/support/session.sh) when none is set.
# TAVREL_WINE_LOCALE picks the locale Wine runs under (default C.UTF-8, ANSI code page 1252);
# LOCPATH, when set, is where the C library finds it.
set -euo pipefail
shopt -s extglob

build_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
export WINEARCH=@TAVREL_WINEARCH@
if [ "$WINEARCH" = win64 ]; then
  # Debian's /usr/bin/wine always takes the 32-bit loader when wine32 is installed, and that
  # loader cannot start a 64-bit program.
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  export WINELOADER="$loader"
else
  loader=/usr/lib/wine/wine
  # Either server serves 32-bit programs; the 64-bit one is there wherever wine64 is installed.
  server=/usr/lib/wine/wineserver64
  [ -x "$server" ] || server=/usr/lib/wine/wineserver32
fi
export WINESERVER="$server"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes the Windows ANSI code page from the locale; C.UTF-8 gives code page 1252.
export LC_ALL="${TAVREL_WINE_LOCALE:-C.UTF-8}"
# Mono and Gecko are never needed, and their installers would ask questions.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

case "${1:-}" in
  --check)
    # Asks the loader itself: a kernel without 32-bit support refuses it ("Exec format error").
    if ! output="$("$loader" --version 2>&1)"; then
      echo "$loader cannot run on this machine: ${output##*: line +([0-9]): }"
      exit 1
    fi
    exit 0
    ;;
  --wineserver)
    shift
    exec "$server" "$@"
    ;;
esac

if [ ! -f "$WINEPREFIX/.tavrel-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Parallel tests may race to create the prefix: one creates it, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tavrel-ready" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= "$loader" wineboot --init >/dev/null 2>&1 || true
    "$server" --wait
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
    # Windows has Courier New; a bare prefix would fall back to a proportional face.
    "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
      /d 'Liberation Mono' /f >/dev/null 2>&1
    "$server" --wait
    touch "$WINEPREFIX/.tavrel-ready"
  fi
  exec 9>&-
fi

if [ -z "${DISPLAY:-}" ] && [ -f "$build_dir/session/display" ]; then
  export DISPLAY="$(cat "$build_dir/session/display")"
fi
if [ "${1:-}" = --server ]; then
  exec "$server" --foreground --persistent
fi
exec "$loader" "$@"
