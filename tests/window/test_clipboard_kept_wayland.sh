#!/usr/bin/env bash
# What "Copia" put on the clipboard stays there after the window closes under a Wayland
# compositor that keeps no clipboard of its own (a headless sway, started and stopped by the
# test): the program ends and the shell gets its prompt back, a process of the program's own in
# a session of its own serves the text through the data-control protocol, and it ends as soon as
# another program copies something or the compositor ends. The window is driven through AT-SPI
# and the clipboard read and set with wl-clipboard.
# Usage: test_clipboard_kept_wayland.sh PROGRAM   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/a11y.sh"
source "$(dirname "$0")/lib/keeper.sh"
program="$(readlink -f "$1")"
code="$(expected_code "$program")"

# Nothing below may reach the X display.
unset DISPLAY

# sway refuses to run as root; the test then runs it as nobody, in a runtime folder nobody can
# reach (the test's own is private to the user running it).
sway_runtime="$(mktemp -d)"
chmod 700 "$sway_runtime"
cleanup() {
  stop_left_processes
  rm -rf "$sway_runtime"
}
trap cleanup EXIT
as_compositor=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$sway_runtime"
  as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
printf 'xwayland disable\noutput HEADLESS-1 resolution 1024x768\n' >"$sway_runtime/config"

# A socket in the compositor's folder; the clients name it by its full path.
sway_socket() { find "$sway_runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1; }
sway_listens() { [ -n "$(sway_socket)" ]; }
start_compositor() {
  begin_case "a headless sway starts"
  start_process sway env -u DISPLAY -u WAYLAND_DISPLAY HOME="$sway_runtime" \
    XDG_RUNTIME_DIR="$sway_runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${as_compositor[@]}" sway -d -c "$sway_runtime/config"
  sway_pid="$started_pid"
  wait_until "$gui_timeout" sway_listens || die "sway made no socket"
  WAYLAND_DISPLAY="$(sway_socket)"
  export WAYLAND_DISPLAY
  # The headless seat has no keyboard, and each wtype brings its own and takes it away when it
  # ends: the window gets a keyboard only when the seat has one, and a key typed before it has
  # one is lost. A virtual keyboard held from here to the end keeps one on the seat.
  start_process keyboard wtype -s 86400000
}

# Whether sway has given the program's window (its application id, the desktop entry's name)
# the focus, as sway's own socket tells.
app_id=es.tavrel.Tavrel
window_focused() {
  SWAYSOCK="$(find "$sway_runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)" \
    timeout 10 swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)
tree = json.load(sys.stdin)
sys.exit(0 if any(n.get("app_id") == sys.argv[1] and n.get("focused") for n in nodes(tree)) else 1)
' "$app_id"
}

clipboard_text() { timeout 10 wl-paste --no-newline 2>/dev/null; }
clipboard_types() { timeout 10 wl-paste --list-types 2>/dev/null | LC_ALL=C sort | tr '\n' ' '; }
# Copies TEXT as another program: wl-copy serves it until something else is copied.
set_clipboard() {
  start_process wl-copy wl-copy --foreground -- "$1"
  wait_until "$gui_timeout" clipboard_is "$1" || die "wl-copy did not copy '$1'"
}

# Starts the window through a pipe, copies TEXT (the code, or TEXT typed into the edit box in
# place of it; with --paste, all of TEXT but its last character put on the clipboard and pasted
# there, and the last typed after it, so that the clipboard shows TEXT only once the window has
# copied), leaves with Salir and waits until the pipe has closed: nothing the program left running
# may hold the shell's output open.
copy_and_leave() {
  local paste=""
  if [ "$1" = --paste ]; then
    paste=1
    shift
    set_clipboard "${1%?}"
  fi
  local text="$1"
  # shellcheck disable=SC2016  # the inner shell expands it
  start_process program sh -c '"$1" 2>&1 | cat' sh "$program"
  local launcher="$started_pid"
  wait_a11y_window
  wait_until "$gui_timeout" window_focused || die "sway did not give the window the focus"
  # A compositor gives the clipboard only to a client that has had input from the user: a key
  # typed into the edit box (or Shift alone, to keep the code) is that input. The key travels
  # to the window beside the press on Copia, which AT-SPI carries, and may come second; the
  # compositor then refuses the copy, and both are made again. sway logs its debug lines, which
  # say why it refused one.
  local attempt
  for attempt in 1 2 3; do
    if [ "$text" = "$code" ]; then
      timeout 30 wtype -k Shift_L || die "wtype could not type"
    elif [ -n "$paste" ]; then
      timeout 30 wtype -M ctrl a v -m ctrl -k End "${text: -1}" -M ctrl a -m ctrl ||
        die "wtype could not type"
    else
      timeout 30 wtype -M ctrl a -m ctrl "$text" -M ctrl a -m ctrl || die "wtype could not type"
    fi
    a11y_press Copia
    wait_until 20 clipboard_is "$text" && break
    echo "note: copy $attempt was refused; the key and the press again"
  done
  if ! clipboard_is "$text"; then
    # What sway's debug log says of the copies it was asked for, refused ones included.
    grep -a 'set_selection' "$gui_work/sway.log" | tail -n 6 | sed 's/^/sway: /' || true
    die "copied '$(clipboard_text)', not '$text'"
  fi
  a11y_press Salir
  wait_until "$gui_timeout" process_ended "$launcher" ||
    die "the window did not end, or something it left holds its output open"
  ok "the program has ended and its output is closed"
}

start_compositor
start_a11y_bus

begin_case "the code, after the window has closed"
copy_and_leave "$code"
for type in text/plain text/plain\;charset=utf-8 UTF8_STRING TEXT STRING; do
  got="$(timeout 10 wl-paste --no-newline --type "$type" 2>&1 || true)"
  [ "$got" = "$code" ] && ok "$type gives the code" || fail "$type gives '$got'"
done
types="$(clipboard_types)"
[ "$types" = "STRING TEXT UTF8_STRING text/plain text/plain;charset=utf-8 " ] ||
  fail "the clipboard offers: $types"
expect_keeper

begin_case "another program copies"
set_clipboard "copied elsewhere"
expect_none_left

# STRING carries ISO 8859-1, where a character it lacks is "?".
edited="Código ñ € Ω"
begin_case "edited text: $edited"
copy_and_leave "$edited"
got="$(timeout 10 wl-paste --no-newline --type STRING 2>&1 || true)"
[ "$got" = "$(printf 'C\363digo \361 ? ?')" ] || fail "STRING gives '$got'"
[ "$(clipboard_text)" = "$edited" ] || fail "the clipboard holds '$(clipboard_text)'"
expect_keeper
set_clipboard "copied elsewhere"
expect_none_left

begin_case "nothing copied"
start_process program "$program"
window="$started_pid"
wait_a11y_window
a11y_press Salir
wait_until "$gui_timeout" process_ended "$window" || die "the program did not end"
none_left || fail "processes of the program remain: $(program_processes)"
clipboard_is "copied elsewhere" || fail "the clipboard holds '$(clipboard_text)'"

# More than a pipe holds, pasted by a client that never reads: the keeper gives that paste up
# within its bound and serves the next one whole. (wl-paste --watch hands each new clipboard's
# pipe to its command; sleep never reads it.)
big="$(printf '€%.0s' $(seq 29999))!"
begin_case "a paste of ${#big} characters that is never read"
copy_and_leave --paste "$big"
expect_keeper
start_process never-reads wl-paste --watch sleep 600
never_reads="$started_pid"
stalled_reader() { [ -n "$(ps -o pid= --ppid "$never_reads")" ]; }
wait_until "$gui_timeout" stalled_reader || die "wl-paste --watch started no reader"
got="$(timeout 30 wl-paste --no-newline 2>&1 || true)"
[ "$got" = "$big" ] || fail "the next paste got ${#got} characters, not ${#big}"
set_clipboard "copied elsewhere"
expect_none_left
for reader in $(ps -o pid= --ppid "$never_reads") "$never_reads"; do kill "$reader"; done

# As the session ends: a keeper and an open window both end, the window with status 1 and the
# toolkit's word on why, not a crash.
begin_case "the compositor ends"
copy_and_leave "$code"
expect_keeper
start_process window "$program"
window="$started_pid"
wait_a11y_window
kill "$sway_pid"
wait_exit "$window"
[ "$exit_status" = 1 ] || fail "the window ended with status $exit_status, not 1"
grep -q . "$gui_work/window.log" || fail "the window ended without a word on standard error"
expect_none_left

finish
