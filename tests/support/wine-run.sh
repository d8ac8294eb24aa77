#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own throwaway prefix (32- or 64-bit, as built).
# Usage: wine-run.sh PROGRAM.exe [ARGS...]; WINEPREFIX defaults to <this build>/wineprefix.
#        wine-run.sh --server         runs the prefix's wine server in the foreground until killed.
#        wine-run.sh --wineserver ARGS  runs the prefix's wine server with ARGS (-k, --wait).
#        wine-run.sh --prefix         makes the prefix ready for the Wine this run takes, and exits.
#        wine-run.sh --check          exits 0 when this machine can run the build's programs and
#                                     prints which Wine runs them, else prints why not and exits 1.
#        wine-run.sh --prepare        makes the Debian 13 root the Wine this machine takes needs, if
#                                     any, without starting Wine (for the tests to come).
#        wine-run.sh --time-factor    times a Wine program's start (after one that starts the
#                                     prefix's services) and prints how many times a quiet
#                                     machine's native start it took, rounded up (1 to 20): the
#                                     factor the tests' waits and time-outs are scaled by.
# The 32-bit programs run under Debian 12's 32-bit Wine where the kernel runs 32-bit Linux
# programs; elsewhere, where the kernel still gives a 64-bit process its 32-bit system calls and
# code segment, under Debian 13's Wine 10 in its WoW64 mode, in a Debian 13 root that
# tests/support/debian-root.sh makes once per machine; where the processor runs no 32-bit code
# at all, under Debian 12's 32-bit Wine still, its 32-bit code run by Debian 13's qemu-i386
# (from another such root).
# TAVREL_WIN32_WINE=wow64 or =qemu takes that path on any machine, TAVREL_WIN32_WINE=wine32 never;
# TAVREL_WIN64_WINE=debian13 runs the 64-bit programs under Wine 10 too.
# Windows get the display of the test session (tests/support/session.sh) when none is set.
# TAVREL_WINE_LOCALE picks the locale Wine runs under (default C.UTF-8, ANSI code page 1252);
# LOCPATH, when set, is where the C library finds it.
set -euo pipefail
shopt -s extglob

build_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="@TAVREL_SOURCE_DIR@"

if [ "${1:-}" = --emulated ]; then
  # Inside a user namespace of its own: --emulated QEMU -- COMMAND... runs COMMAND with every
  # i386 Linux program it starts handed to QEMU. The namespace has a binfmt_misc of its own
  # (Linux 6.7 and later), so the machine's own handlers never change and this one ends with
  # the namespace's last process. F: the kernel opens QEMU once, here.
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':tavrel-i386:M::%s:%s:%s:F' "$magic" "$mask" "$2" >/proc/sys/fs/binfmt_misc/register
  shift 3
  exec "$@"
fi

# compat_code: "yes" when this machine runs 32-bit code in a 64-bit process as Wine's WoW64 mode
# does (tests/support/compat_code_probe.c, built here once), else "no: " and why, status 1.
compat_code() {
  local probe="$build_dir/compat-code-probe" source="$source_dir/tests/support/compat_code_probe.c"
  if [ ! -x "$probe" ] || [ "$source" -nt "$probe" ]; then
    { cc -O1 -o "$probe.$$" "$source" && mv "$probe.$$" "$probe"; } || rm -f "$probe.$$"
  fi
  [ -x "$probe" ] || { echo "no: no C compiler built $source"; return 1; }
  "$probe"
}
export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
export WINEARCH=@TAVREL_WINEARCH@
in_root=()
if [ "$WINEARCH" = win64 ]; then
  # Debian's /usr/bin/wine always takes the 32-bit loader when wine32 is installed, and that
  # loader cannot start a 64-bit program.
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  export WINELOADER="$loader"
  wine=debian12
  # Debian 13's Wine 10 in its root runs them too when asked, as it runs the 32-bit ones where
  # this machine cannot run Debian 12's 32-bit Wine: the two widths then meet the same Wine.
  case "${TAVREL_WIN64_WINE:-}" in
    debian13) wine=debian13 refusal="TAVREL_WIN64_WINE=debian13" ;;
    "") ;;
    *)
      echo "wine-run: TAVREL_WIN64_WINE is debian13 or empty, not '${TAVREL_WIN64_WINE//[^[:print:]]/?}'" >&2
      exit 2
      ;;
  esac
else
  loader=/usr/lib/wine/wine
  # Either server serves 32-bit programs; the 64-bit one is there wherever wine64 is installed.
  server=/usr/lib/wine/wineserver64
  [ -x "$server" ] || server=/usr/lib/wine/wineserver32
  # Asks the 32-bit loader itself: a kernel without 32-bit support refuses it ("Exec format
  # error").
  case "${TAVREL_WIN32_WINE:-}" in
    wow64) wine=debian13 ;;
    qemu) wine=qemu refusal="TAVREL_WIN32_WINE=qemu" ;;
    wine32) wine=debian12 ;;
    "")
      wine=debian12
      if ! refusal="$("$loader" --version 2>&1)"; then
        refusal="$loader cannot run on this machine: ${refusal##*: line +([0-9]): }"
        # WoW64 needs the kernel's 32-bit system calls and code segment all the same.
        if compat="$(compat_code)"; then
          wine=debian13
        else
          wine=qemu
          refusal="$refusal; 32-bit code in a 64-bit process (Wine's WoW64 mode): $compat"
        fi
      fi
      ;;
    *)
      echo "wine-run: TAVREL_WIN32_WINE is wow64, qemu, wine32 or empty, not '${TAVREL_WIN32_WINE//[^[:print:]]/?}'" >&2
      exit 2
      ;;
  esac
fi
if [ "$wine" = qemu ]; then
  # Debian 12's 32-bit Wine as on any other machine, each of its 32-bit processes run by
  # qemu-i386, in a user namespace whose binfmt_misc hands them to it; the 64-bit server runs
  # as it is.
  if ! qemu_root="$("$source_dir/tests/support/debian-root.sh" path qemu)"; then
    [ "${1:-}" = --check ] || exec >&2
    echo "$refusal; and no Debian 13 root for qemu-i386: $qemu_root"
    exit 1
  fi
  qemu="$qemu_root/root/usr/bin/qemu-i386"
  source "$source_dir/scripts/lib/trusted.sh"
  if reason="$(untrusted "$qemu")"; then
    [ "${1:-}" = --check ] || exec >&2
    echo "$refusal; and qemu-i386 cannot be trusted: $reason"
    exit 1
  fi
  in_root=(unshare --user --map-root-user --mount --propagation private --
    "$build_dir/wine-run.sh" --emulated "$qemu" --)
fi
if [ "$wine" = debian13 ]; then
  # Wine 10's 64-bit loader runs 32-bit Windows programs in a 64-bit process and prefix. The build, the
  # sources (the tests' data) and /tmp (the tests' files, the display) are seen at their own
  # paths; the root's Wine has no access to anything else of this machine's files.
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  export WINEARCH=win64 WINELOADER="$loader"
  in_root=("$source_dir/tests/support/debian-root.sh" run wine --bind "$source_dir" --bind "$build_dir")
  # A prefix or locales elsewhere are seen too.
  mkdir -p "$(dirname "$WINEPREFIX")"
  for extra in "$(dirname "$WINEPREFIX")" "${LOCPATH:-}"; do
    [ -d "$extra" ] || continue
    extra="$(realpath "$extra")"
    case "$extra/" in
      "$(realpath "$source_dir")"/* | "$(realpath "$build_dir")"/* | /tmp/*) ;;
      *) in_root+=(--bind "$extra") ;;
    esac
  done
  in_root+=(--)
fi
if [ "${1:-}" = --prepare ]; then
  [ "$wine" != debian13 ] || "$source_dir/tests/support/debian-root.sh" path wine >/dev/null
  exit
fi
export WINESERVER="$server"
# Debian's Wine keeps its server's socket and lock in a folder it makes under TMPDIR, and leaves
# it there: beside the prefix it goes with the prefix's folder, never into /tmp.
export TMPDIR="$WINEPREFIX.tmp"
mkdir -p -m 0700 "$TMPDIR"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes the Windows ANSI code page from the locale; C.UTF-8 gives code page 1252.
export LC_ALL="${TAVREL_WINE_LOCALE:-C.UTF-8}"
# Mono and Gecko are never needed, and their installers would ask questions.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

case "${1:-}" in
  --check)
    if [ "$wine" = debian12 ]; then
      if ! version="$("$loader" --version 2>&1)"; then
        echo "${refusal:-$loader cannot run on this machine: ${version##*: line +([0-9]): }}"
        exit 1
      fi
      echo "$version ($WINEARCH prefix)"
      exit 0
    fi
    [ -n "${refusal:-}" ] || refusal="TAVREL_WIN32_WINE=wow64"
    if [ "$wine" = debian13 ] && ! root="$("$source_dir/tests/support/debian-root.sh" path wine)"; then
      echo "$refusal; and no Debian 13 root for Wine's WoW64 mode: $root"
      exit 1
    fi
    # Under qemu-i386, a kernel older than 6.7 (one binfmt_misc for the whole machine) refuses here.
    if ! version="$("${in_root[@]}" "$loader" --version 2>&1)"; then
      where="in the Debian 13 root"
      [ "$wine" = debian13 ] || where="under qemu-i386"
      echo "$refusal; and Wine $where does not start: ${version//$'\n'/ }"
      exit 1
    fi
    if [ "$WINEARCH" = win64 ] && [ -n "${TAVREL_WIN64_WINE:-}" ]; then
      echo "$version (win64 prefix), in a Debian 13 root ($refusal)"
      exit 0
    fi
    # Whether 32-bit code runs at all is asked below, of a 32-bit program in the prefix.
    ;;
  --wineserver)
    shift
    exec "${in_root[@]}" "$server" "$@"
    ;;
esac

# The prefix records which Wine made it: the other one's would not serve.
if [ "$(cat "$WINEPREFIX/.tavrel-ready" 2>/dev/null)" != "$wine" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Parallel tests may race to create the prefix: one creates it, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ "$(cat "$WINEPREFIX/.tavrel-ready" 2>/dev/null)" != "$wine" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= "${in_root[@]}" "$loader" wineboot --init >/dev/null 2>&1 || true
    "${in_root[@]}" "$server" --wait
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
    # Windows has Courier New; a bare prefix would fall back to a proportional face.
    "${in_root[@]}" "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' \
      /t REG_SZ /d 'Liberation Mono' /f >/dev/null 2>&1
    # The tests' display is X. Wine 10 would try its Wayland driver first, which without an
    # XDG_RUNTIME_DIR says so on the standard error of every program, the tests' output included.
    "${in_root[@]}" "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d x11 /f \
      >/dev/null 2>&1
    "${in_root[@]}" "$server" --wait
    echo "$wine" >"$WINEPREFIX/.tavrel-ready"
  fi
  exec 9>&-
fi
[ "${1:-}" != --prefix ] || exit 0
if [ "${1:-}" = --check ]; then
  if [ "$wine" = qemu ]; then
    if ! said="$(DISPLAY= "${in_root[@]}" "$loader" cmd.exe /c echo 32-bit 2>&1 | tr -d '\r')" ||
      ! grep -qx 32-bit <<<"$said"; then
      echo "$refusal; and Wine under qemu-i386 runs no 32-bit program (${said//$'\n'/ })"
      exit 1
    fi
    echo "$version ($WINEARCH prefix), its 32-bit code run by" \
      "$("$qemu" --version | head -n 1) from a Debian 13 root ($refusal)"
    exit 0
  fi
  # WoW64 runs 32-bit code in a 64-bit process; a processor or hypervisor that refuses 32-bit
  # code (the kernel's 32-bit code segment, or one of the process's own) stops it here.
  if ! said="$(DISPLAY= "${in_root[@]}" "$loader" 'C:\windows\syswow64\cmd.exe' /c echo 32-bit 2>&1 |
    tr -d '\r')" || ! grep -qx 32-bit <<<"$said"; then
    echo "$refusal; and Wine's WoW64 mode runs no 32-bit code here either (${said//$'\n'/ }):" \
      "$(compat_code)"
    exit 1
  fi
  echo "$version in WoW64 mode, in a Debian 13 root ($refusal)"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -f "$build_dir/session/display" ]; then
  export DISPLAY="$(cat "$build_dir/session/display")"
fi
if [ "${1:-}" = --server ]; then
  exec "${in_root[@]}" "$server" --foreground --persistent
fi
if [ "${1:-}" = --time-factor ]; then
  # Debian 12's native Wine starts cmd.exe in about a second on a quiet machine.
  quiet_start_ms=1000
  "${in_root[@]}" "$loader" cmd /c exit </dev/null >/dev/null 2>&1 || true
  started="$(date +%s%N)"
  "${in_root[@]}" "$loader" cmd /c exit </dev/null >/dev/null 2>&1 || true
  took_ms=$((($(date +%s%N) - started) / 1000000))
  factor=$(((took_ms + quiet_start_ms - 1) / quiet_start_ms))
  ((factor <= 20)) || factor=20
  echo "a Wine program started in $took_ms ms" >&2
  echo "$factor"
  exit 0
fi
exec "${in_root[@]}" "$loader" "$@"
