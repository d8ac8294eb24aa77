#!/usr/bin/env bash
# The Linux program and Wayland. A WAYLAND_DISPLAY naming no live compositor (no socket, a socket
# its compositor left behind, a compositor that takes the connection and never answers) is
# treated as no display: the program prints the code with the no-display note, or opens its
# window on the X display when DISPLAY names one that works, and never aborts. Under Weston's
# headless compositor, started and stopped by the test in a runtime folder of its own, it is a
# native Wayland client: it maps its window with the desktop entry's application id (both seen
# in the client's protocol log), shows the code to AT-SPI, and "Exit" pressed through AT-SPI
# ends it. There is no xdotool on Wayland: that window is read and driven through AT-SPI alone.
# Usage: test_wayland.sh PROGRAM...   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/a11y.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
no_display_note="(no display: the window cannot be shown, so the machine code is printed)"

# --- Stale compositors, made with Python's sockets: one bound and left behind by a process
# that has ended, one listening in a process that never reads (stopped by id at the end).
socket_script='
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[2])
s.listen(8)
if sys.argv[1] == "silent":
    while True:
        time.sleep(60)
'
/usr/bin/python3 -c "$socket_script" gone "$XDG_RUNTIME_DIR/tavrel-gone" ||
  die "could not leave a socket behind"
start_process silent-compositor /usr/bin/python3 -c "$socket_script" silent "$gui_work/silent.sock"
wait_until "$gui_timeout" test -S "$gui_work/silent.sock" || die "the silent listener made no socket"

# Each row: what WAYLAND_DISPLAY names | why no compositor answers there.
stale=(
  "tavrel-none|no socket of that name in XDG_RUNTIME_DIR"
  "tavrel-gone|a socket whose compositor has gone"
  "$gui_work/silent.sock|an absolute path to a compositor that never answers"
)
# Runs COMMAND... with a time limit; sets run_out (stdout), run_err (stderr) and run_status.
run_captured() {
  run_status=0
  timeout 120 "$@" >"$gui_work/run.out" 2>"$gui_work/run.err" || run_status=$?
  run_out="$(cat "$gui_work/run.out")"
  run_err="$(cat "$gui_work/run.err")"
}
expect_no_display_note() {
  [ "$run_status" = 0 ] || die "the program ended with status $run_status: $run_err"
  # Standard output carries the code alone; the note goes to standard error.
  [ "$run_out" = "$code" ] || die "the program printed: $run_out"
  [ "$run_err" = "$no_display_note" ] || die "the program said on standard error: $run_err"
}

for row in "${stale[@]}"; do
  wayland_display="${row%%|*}"
  begin_case "WAYLAND_DISPLAY alone, ${row#*|}"
  run_captured env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$wayland_display" "${program[@]}"
  expect_no_display_note

  begin_case "WAYLAND_DISPLAY with a working X display, ${row#*|}"
  start_main_window env WAYLAND_DISPLAY="$wayland_display" "${program[@]}"
  # The window went straight to X: Qt was not left to try the dead compositor first.
  ! grep -qi wayland "$gui_work/program.log" || die "the program tried Wayland: $(cat "$gui_work/program.log")"
  click_control "$main_window" Salir
  expect_program_ends
done

# An explicit choice of Wayland or X with neither answering is no display either, and so are Qt's
# platforms that show nothing. (Seen failing before for offscreen and minimal: no code, the
# program waiting unseen until the time-out.)
for platform in wayland xcb "wayland;xcb" offscreen minimal "xcb;offscreen"; do
  begin_case "QT_QPA_PLATFORM=$platform, no compositor and no X display"
  run_captured env -u DISPLAY QT_QPA_PLATFORM="$platform" WAYLAND_DISPLAY=tavrel-none \
    "${program[@]}"
  expect_no_display_note
done

# Nothing below may reach the X display.
unset DISPLAY

begin_case "Weston's headless compositor starts"
socket="tavrel-wayland"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  >"$gui_work/weston.log" 2>&1 &
weston_pid=$!
gui_pids+=("$weston_pid")
wait_until "$gui_timeout" test -S "$XDG_RUNTIME_DIR/$socket" ||
  die "weston made no socket (see weston.log)"
# Its shell helpers are its children, stopped by id before it.
shell_helpers() { ps -o pid= --ppid "$weston_pid"; }
has_shell_helpers() { [ -n "$(shell_helpers)" ]; }
wait_until "$gui_timeout" has_shell_helpers || true
for helper in $(shell_helpers); do gui_pids=("$helper" "${gui_pids[@]}"); done

start_a11y_bus
begin_case "the window on Wayland, chosen by the program itself"
WAYLAND_DEBUG=client WAYLAND_DISPLAY="$socket" \
  "${program[@]}" >"$gui_work/program.out" 2>"$gui_work/wayland-protocol.txt" &
program_pid=$!
gui_pids+=("$program_pid")
wait_a11y_window
# The protocol log names an object interface@id, or interface#id from libwayland 1.23 (Debian 13).
mapped() {
  grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Generador de Códigos")' "$gui_work/wayland-protocol.txt" &&
    grep -q 'wl_surface[@#][0-9]*\.attach(wl_buffer[@#]' "$gui_work/wayland-protocol.txt"
}
wait_until "$gui_timeout" mapped || die "no titled Wayland toplevel with a buffer in the protocol log"
expect_a11y text "Generador de Códigos:" SetFocus "$code" "Generador de Códigos:"

begin_case "the application id names the desktop entry"
desktop_entry="$(dirname "$0")/../../resources/es.tavrel.Tavrel.desktop"
app_id="$(basename "$desktop_entry" .desktop)"
[ -f "$desktop_entry" ] || die "no desktop entry at $desktop_entry"
app_ids="$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_app_id("\(.*\)").*/\1/p' "$gui_work/wayland-protocol.txt" |
  sort -u)"
[ "$app_ids" = "$app_id" ] || die "the toplevel's application id is '$app_ids', not '$app_id'"
titles="$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_title("\(.*\)").*/\1/p' "$gui_work/wayland-protocol.txt" |
  sort -u)"
[ "$titles" = "$gui_main_title" ] || die "the toplevel was titled: $titles"

begin_case "Exit pressed through AT-SPI"
a11y_press Exit
wait_exit "$program_pid"
# Its standard error is mostly the protocol log: what else it said (a sanitizer's report) is shown.
[ "$exit_status" = 0 ] || die "the program ended with status $exit_status, saying:
$(grep -v '^\[ *[0-9.]*\]' "$gui_work/wayland-protocol.txt" | tail -n 40)"
