#!/usr/bin/env bash
# The Linux program as a native Wayland client: under Weston's headless compositor, started and
# stopped by the test in a runtime folder of its own, it maps its window (Qt's Wayland platform,
# seen in the client's protocol log), shows the code to AT-SPI, and "Exit" pressed through AT-SPI
# ends it. There is no xdotool on Wayland: the window is read and driven through AT-SPI alone.
# Usage: test_wayland.sh PROGRAM...   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
# Nothing below may reach the X display.
unset DISPLAY

begin_case "Weston's headless compositor starts"
socket="tavrel-wayland"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  >"$gui_work/weston.log" 2>&1 &
weston_pid=$!
gui_pids+=("$weston_pid")
wait_until "$gui_timeout" test -S "$XDG_RUNTIME_DIR/$socket" ||
  fail "weston made no socket (see weston.log)"
# Its shell helpers are its children, stopped by id before it.
shell_helpers() { ps -o pid= --ppid "$weston_pid"; }
has_shell_helpers() { [ -n "$(shell_helpers)" ]; }
wait_until "$gui_timeout" has_shell_helpers || true
for helper in $(shell_helpers); do gui_pids=("$helper" "${gui_pids[@]}"); done

start_a11y_bus
begin_case "the window on Wayland"
WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" \
  "${program[@]}" >"$gui_work/program.out" 2>"$gui_work/wayland-protocol.txt" &
program_pid=$!
gui_pids+=("$program_pid")
wait_a11y_window
mapped() {
  grep -q 'xdg_toplevel@[0-9]*\.set_title("Generador de Códigos")' "$gui_work/wayland-protocol.txt" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$gui_work/wayland-protocol.txt"
}
wait_until "$gui_timeout" mapped || fail "no titled Wayland toplevel with a buffer in the protocol log"
expect_a11y text "Generador de Códigos:" SetFocus "$code" "Generador de Códigos:"

begin_case "Exit pressed through AT-SPI"
a11y_press Exit
expect_program_ends
