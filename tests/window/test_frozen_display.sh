#!/usr/bin/env bash
# A display that takes the connection and never answers counts as no display, as a silent Wayland
# compositor does: an X server stopped with SIGSTOP (started by the test, stopped by its id) and a
# forwarded X display whose far end never answers (a listener that takes connections and holds
# them). The program prints the code with the no-display note and ends with status 0 within ten
# seconds, also with a silent compositor named beside the stopped X server. (Seen failing before:
# the program waited until the time-out ended it, status 124, nothing printed.)
# Usage: test_frozen_display.sh PROGRAM...   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
[[ "$code" =~ ^[0-9A-F]{6}$ ]] || die "no machine code printed without a display: '$code'"
no_display_note="(no display: the window cannot be shown, so the machine code is printed)"
bound=10  # seconds

# --- An X server of the test's own, on the first free display number, stopped once it answers.
start_process xvfb sh -c 'exec Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$0"' \
  "$gui_work/display-number"
xvfb_pid="$started_pid"
wait_until "$gui_timeout" test -s "$gui_work/display-number" || die "Xvfb named no display"
stopped_display=":$(cat "$gui_work/display-number")"
wait_until "$gui_timeout" env DISPLAY="$stopped_display" xprop -root -len 0 >/dev/null 2>&1 ||
  die "Xvfb on $stopped_display accepts no connection"
kill -STOP "$xvfb_pid"
# A stopped process takes no SIGTERM: the way out lets it go on first, so the clean-up ends it.
continue_xvfb() { kill -CONT "$xvfb_pid" 2>/dev/null || true; }
trap 'continue_xvfb; gui_cleanup' EXIT

# --- A forwarded display's near end: it takes each connection and never answers, on a port the
# system picks, which names the display number (port 6000 + number).
listener_script='
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0))
s.listen(8)
with open(sys.argv[1], "w") as f:
    f.write(str(s.getsockname()[1]))
held = []
while True:
    held.append(s.accept()[0])
'
start_process silent-listener /usr/bin/python3 -c "$listener_script" "$gui_work/port"
wait_until "$gui_timeout" test -s "$gui_work/port" || die "the listener took no port"
forwarded_display="localhost:$(($(cat "$gui_work/port") - 6000))"

# --- A Wayland compositor's socket that takes the connection and never answers.
socket_script='
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(8)
while True:
    time.sleep(60)
'
start_process silent-compositor /usr/bin/python3 -c "$socket_script" "$gui_work/silent.sock"
wait_until "$gui_timeout" test -S "$gui_work/silent.sock" || die "the silent listener made no socket"

# Each row: DISPLAY | WAYLAND_DISPLAY (- for none) | the bound in seconds | what does not answer.
# Both displays are waited for at once, so the two silent together take no longer than one (each
# gets 5 s): the bound of that row leaves no room for one wait after the other.
rows=(
  "$stopped_display|-|$bound|an X server stopped with SIGSTOP"
  "$forwarded_display|-|$bound|a forwarded X display whose far end never answers"
  "$stopped_display|$gui_work/silent.sock|8|the stopped X server and a silent Wayland compositor"
)
for row in "${rows[@]}"; do
  IFS='|' read -r x_display wayland_display row_bound why <<<"$row"
  begin_case "$why"
  environment=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$x_display")
  [ "$wayland_display" = - ] || environment+=(WAYLAND_DISPLAY="$wayland_display")
  started=$(date +%s%N)
  rc=0
  timeout 60 "${environment[@]}" "${program[@]}" >"$gui_work/out" 2>"$gui_work/err" || rc=$?
  took_ms=$((($(date +%s%N) - started) / 1000000))
  if [ "$rc" = 0 ] && [ "$(cat "$gui_work/out")" = "$code" ] &&
    [ "$(cat "$gui_work/err")" = "$no_display_note" ]; then
    ok "the code and the no-display note, status 0"
  else
    fail "status $rc (want 0; 124 is the time-out), standard output then standard error:"
    cat "$gui_work/out" "$gui_work/err" | indent
  fi
  if [ "$took_ms" -le $((row_bound * 1000)) ]; then
    ok "ended after $took_ms ms"
  else
    fail "ended after $took_ms ms, more than $row_bound s"
  fi
done

# The stopped server was never left to answer: the program gave up on it, it did not get through.
[[ "$(ps -o stat= -p "$xvfb_pid")" == T* ]] || fail "Xvfb was not stopped throughout"
continue_xvfb
finish
