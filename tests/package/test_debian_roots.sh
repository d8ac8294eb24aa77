#!/usr/bin/env bash
# The package built here on a user's machine: installed from its file with --no-install-recommends
# into minimal Debian 12 and 13 roots (tests/support/debian-root.sh, each install in a throwaway
# layer), its dependencies alone bring what it needs to print the code with no display and to
# show its window both on an X display (Xvfb) and on Wayland (Weston's headless compositor).
# Usage: test_debian_roots.sh BUILD_DIR   (the Linux build; the package is made from it by cpack)
# Exits 77, its last line saying why, when a root cannot be made here; a root that was made is
# tested all the same.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
roots="$source_dir/tests/support/debian-root.sh"
session="$source_dir/tests/support/session.sh"

# A display of its own (the build's tests may be using theirs), and the build's form
# description, which tests/support/window.sh reads, beside it.
display_dir="$(mktemp -d)"
trap '"$session" stop "$display_dir"; rm -rf "$display_dir"' EXIT
"$session" start "$display_dir" >/dev/null || { echo "FAIL Xvfb did not start" >&2; exit 1; }
mkdir "$display_dir/generated"
cp "$build_dir/generated/TForm1.form" "$display_dir/generated/"
export TAVREL_BUILD_DIR="$display_dir" TAVREL_GUI_PLATFORM=linux
source "$source_dir/tests/support/window.sh"
trap 'gui_cleanup; "$session" stop "$display_dir"; rm -rf "$display_dir"' EXIT
gui_timeout=120  # a root's first start reads its libraries from a cold cache

# The package, as test_package.sh makes it.
(cd "$gui_work" && umask 002 && cpack --config "$build_dir/CPackConfig.cmake" -B "$gui_work/out" \
  >"$gui_work/cpack.log" 2>&1) || die "cpack failed (see cpack.log)"
deb="$(find "$gui_work/out" -maxdepth 1 -name 'tavrel_*.deb' -print -quit)"
[ -n "$deb" ] || die "cpack made no .deb"

# The displays are this machine's: the roots see /tmp, where their sockets are.
display="$DISPLAY"
socket=tavrel-roots
start_process weston weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config
wait_until "$gui_timeout" test -S "$XDG_RUNTIME_DIR/$socket" || die "weston made no socket"

# What runs inside each root: the install, then the program with no display, on X and on
# Wayland, each window kept until this script ends it by the process id it wrote.
inside='
set -u
deb="$1" out="$2" display="$3" socket="$4"
export DEBIAN_FRONTEND=noninteractive
install() { apt-get install -y -qq --no-install-recommends "$deb" >"$out/apt.log" 2>&1; }
# A root older than its mirror asks for packages the mirror no longer has: read the index again.
install || { apt-get update -qq >>"$out/apt.log" 2>&1 && install; } || { echo failed >"$out/installed"; exit 1; }
echo ok >"$out/installed"
dpkg-query -W -f "\${Package}\n" >"$out/packages"
env -u DISPLAY -u WAYLAND_DISPLAY tavrel --code >"$out/code" 2>"$out/code.err"
env -u WAYLAND_DISPLAY DISPLAY="$display" tavrel >"$out/x11.log" 2>&1 &
echo $! >"$out/x11.pid"
env -u DISPLAY WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client tavrel >"$out/wayland.log" 2>&1 &
echo $! >"$out/wayland.pid"
wait
'

# A root cache that others could change is refused before anything is made in it or run from it.
begin_case "a root cache others may change"
if [ "$(id -u)" -ne 0 ]; then
  echo "not run: needs root (chown)"
else
  for change in "chmod o+w" "chown 65534"; do
    cache="$(mktemp -d)"
    $change "$cache"
    if reason="$(TAVREL_ROOT_CACHE="$cache" "$roots" path trixie)"; then
      fail "after $change, a root was made in it: $reason"
    elif [[ "$reason" == "the root cache cannot be trusted: $cache "* ]]; then
      ok "refused after $change: $reason"
    else
      fail "after $change, refused for another reason: $reason"
    fi
    [ -z "$(ls -A "$cache")" ] || fail "after $change, it was written to: $(ls -A "$cache")"
    rm -rf "$cache"
  done
fi

unmade=()
for root in bookworm trixie; do
  begin_case "$root"
  if ! reason="$("$roots" path "$root")"; then
    unmade+=("$root: $reason")
    echo "not run: $reason"
    continue
  fi
  echo "root made $("$roots" made "$root")"
  out="$gui_work/$root"
  mkdir -p "$out"
  start_process "$root" "$roots" run "$root" --scratch --debs -- /bin/sh -c "$inside" sh "$deb" "$out" \
    "$display" "$socket"
  root_pid="$started_pid"
  installed() { [ -s "$out/installed" ] || process_ended "$root_pid"; }
  # The first install downloads Qt: generous.
  wait_until 900 installed || die "the install did not end"
  if [ "$(cat "$out/installed" 2>/dev/null)" != ok ]; then
    fail "apt-get install --no-install-recommends of $(basename "$deb") failed:"
    tail -n 20 "$out/apt.log" | indent
    continue
  fi
  ok "installs with --no-install-recommends ($(wc -l <"$out/packages") packages in the root)"
  # The root's / is an overlay, a volume without a serial: its code is its own, not this
  # machine's.
  wait_until "$gui_timeout" test -s "$out/code" || true
  if grep -Eqx '[0-9A-F]{6}' <(head -n 1 "$out/code"); then
    ok "--code with no display prints a code: $(head -n 1 "$out/code")"
  else
    fail "--code printed '$(cat "$out/code")'"
  fi
  wait_until "$gui_timeout" test -s "$out/wayland.pid" || die "the windows were not started"
  x11_pid="$(cat "$out/x11.pid")" wayland_pid="$(cat "$out/wayland.pid")"
  gui_pids+=("$x11_pid" "$wayland_pid")
  if DISPLAY="$display" wait_until "$gui_timeout" window_or_end "$gui_main_title" "$x11_pid" &&
    DISPLAY="$display" has_window "$gui_main_title" "$x11_pid"; then
    ok "the window opens on X11"
  else
    fail "no window titled '$gui_main_title' on X11:"
    tail -n 20 "$out/x11.log" | indent
  fi
  # libwayland 1.23 (Debian 13) names an object interface#id in its log, older ones interface@id.
  mapped() {
    grep -q 'xdg_toplevel[@#][0-9]*\.set_title("'"$gui_main_title"'")' "$out/wayland.log" &&
      grep -q 'wl_surface[@#][0-9]*\.attach(wl_buffer[@#]' "$out/wayland.log"
  }
  if wait_until "$gui_timeout" mapped; then
    ok "the window opens on Wayland"
  else
    fail "no titled Wayland toplevel with a buffer:"
    grep -Ev '^\[|qt.core' "$out/wayland.log" | tail -n 20 | indent
  fi
  kill "$x11_pid" "$wayland_pid" 2>/dev/null || true
  wait_until "$gui_timeout" process_ended "$root_pid" || kill "$root_pid" 2>/dev/null || true
done

check_case=""
if [ "$failures" -eq 0 ] && [ ${#unmade[@]} -gt 0 ]; then
  echo "not run: ${unmade[*]}"
  exit 77
fi
finish
