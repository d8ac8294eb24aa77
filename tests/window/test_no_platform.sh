#!/usr/bin/env bash
# Where Qt cannot start its platform on a display that answers (the platform named does not
# exist, every platform plugin is gone, the X11 one cannot be loaded), or starts one with no
# screen (linuxfb without a framebuffer), the window says so on standard error in the program's
# words, with Qt's lines escaped, and ends with status 1, never Qt's abort or a crash; the
# options, which need no display, still work there. (Seen failing before the program said it:
# Qt's own text and status 134; without a screen, SIGSEGV, status 139.)
# Usage: test_no_platform.sh PLATFORMS PROGRAM   (PLATFORMS: the folder of Qt's platform plugins)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
platforms="$1"
shift
program=("$@")

code="$(expected_code "${program[@]}")"
[[ "$code" =~ ^[0-9A-F]{6}$ ]] || die "no machine code printed without a display: '$code'"
xcb_plugin="$platforms/libqxcb.so"
[ -f "$xcb_plugin" ] || die "no X11 platform plugin $xcb_plugin"
# The library the X11 plugin cannot load without, Qt's own.
xcb_library="$(ldd "$xcb_plugin" | awk '$1 ~ /^libQt6XcbQpa/ { print $3 }')"
[ -f "$xcb_library" ] || die "$xcb_plugin links no libQt6XcbQpa"

# A platform name with a terminal's controls in it: Qt repeats it in its own lines.
controls_platform=$'bad\e]0;x\a'
# broken HOW COMMAND...: runs COMMAND with Qt's platform broken HOW (unknown: QT_QPA_PLATFORM
# names none; controls: the same, by a name with controls in it; gone: an empty folder over the
# platform plugins; unloadable: an empty file over the X11 plugin's library, in a private mount
# namespace; noscreen: linuxfb on a framebuffer device that does not exist, with no terminal or
# input device for it to take over, as it would run as root on a console).
broken() {
  local how="$1"
  shift
  case "$how" in
    unknown) env QT_QPA_PLATFORM=nonexistent "$@" ;;
    controls) env QT_QPA_PLATFORM="$controls_platform" "$@" ;;
    noscreen)
      env QT_QPA_PLATFORM="linuxfb:fb=$gui_work/no-framebuffer" QT_QPA_FB_DISABLE_INPUT=1 "$@" \
        </dev/null
      ;;
    gone)
      unshare --mount --map-root-user sh -c 'mount -t tmpfs tavrel "$0" && exec "$@"' \
        "$platforms" "$@"
      ;;
    unloadable)
      unshare --mount --map-root-user sh -c 'mount --bind /dev/null "$0" && exec "$@"' \
        "$xcb_library" "$@"
      ;;
  esac
}

namespaces=true
unshare --mount --map-root-user true 2>/dev/null || namespaces=false
missing() { echo "Qt's platform plugin for the display ($1) is missing or cannot be loaded"; }
# how | why the program's first line gives
cases=(
  "unknown|$(missing nonexistent)"
  "controls|$(missing 'bad\x1B]0;x\x07')"
  "gone|$(missing xcb)"
  "unloadable|$(missing xcb)"
  "noscreen|Qt's platform (linuxfb) has no screen to show it on"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r how why <<<"$entry"
  begin_case "$how"
  if [[ "$how" == @(gone|unloadable) ]] && ! $namespaces; then
    echo "skip: this system gives an unprivileged user no mount namespace"
    continue
  fi
  # A window that opened after all would be ended by the time-out (status 124).
  rc=0
  broken "$how" timeout 60 "${program[@]}" >"$gui_work/out" 2>"$gui_work/err" || rc=$?
  first="tavrel: the window cannot be shown: $why"
  last="tavrel: the machine code needs no window: tavrel --code"
  if [ "$rc" = 1 ] && [ ! -s "$gui_work/out" ] && [ "$(head -n 1 "$gui_work/err")" = "$first" ] &&
    [ "$(tail -n 1 "$gui_work/err")" = "$last" ] && ! grep -qv '^tavrel: ' "$gui_work/err"; then
    ok "the window says why and ends with status 1"
  else
    fail "the window: status $rc (want 1), standard output then standard error:"
    cat "$gui_work/out" "$gui_work/err" | indent
  fi
  # Qt repeats what it was given: a terminal must get none of it as controls.
  if LC_ALL=C grep -q '[[:cntrl:]]' "$gui_work/out" "$gui_work/err"; then
    fail "control characters reached the terminal:"
    cat -v "$gui_work/out" "$gui_work/err" | indent
  else
    ok "no control characters"
  fi
  # The options load no toolkit, so no platform is needed.
  for option in --code --report --details; do
    rc=0
    out="$(broken "$how" timeout 60 "${program[@]}" "$option" 2>&1)" || rc=$?
    if [ "$rc" = 0 ] && grep -Eq "^(|Finger  Print: |Machine code: )$code( \(.*\))?$" <<<"$out"; then
      ok "$option"
    else
      fail "$option: status $rc (want 0 and the code $code):"
      indent <<<"$out"
    fi
  done
done

finish
