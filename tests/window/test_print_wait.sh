#!/usr/bin/env bash
# (Linux) "Print" while the print server is slow to answer: the window keeps painting and shows
# the busy cursor, and a second click on Print during the wait starts no second job, neither then
# nor once the first has gone. The program reaches the CUPS harness's scheduler through a gate
# (tests/support/print-server-stub.py) that holds its requests until the test lets them through.
# Keys pressed meanwhile, Tab and letters, are dropped.
# The program's first connection, its short check that the server answers at all, goes through:
# the hold falls on the requests after it. The program gives the whole talk ten seconds, so the
# test readies what it can before the click and lets the requests through as soon as it has
# looked.
# Usage: test_print_wait.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/error_box.sh"
program="$1"
probe="$(dirname "$0")/probes/x11_probe.py"

source "$(dirname "$0")/../support/cups-client.sh"
trap 'h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT

h reset
hold="$gui_work/hold"
touch "$hold"
start_process gate "$(dirname "$0")/../support/print-server-stub.py" gate "$CUPS_SERVER" "$hold" 1
gate_port() { [[ "$(head -n 1 "$gui_work/gate.log")" =~ ^[0-9]+$ ]]; }
wait_until "$gui_timeout" gate_port || die "the gate did not start"
server="127.0.0.1:$(head -n 1 "$gui_work/gate.log")"

start_main_window env CUPS_SERVER="$server" "$program"
read -r print_left print_top print_width print_height <<<"${gui_control[Print]}"
geometry="$(xdotool getwindowgeometry --shell "$main_window")"
win_x="$(sed -n 's/^X=//p' <<<"$geometry")"
win_y="$(sed -n 's/^Y=//p' <<<"$geometry")"
win_w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
win_h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"

cursor_is() { [ "$(cursor)" = "$1" ]; }
cursor_is_not() { [ "$(cursor)" != "$1" ]; }
# Until the gate lets the program through, the job must still be waiting. (The program gives up
# ten seconds after the click: a box after that means the test looked too slowly.)
still_waiting() {
  has_error_box "$window_pid" &&
    die "the wait ended with an error box before the server answered, $((SECONDS - clicked_at)) s after the click"
  [ -z "$(h jobs)" ] || die "a job reached the queue before the gate let it through"
}

cursor() { "$probe" cursor; }
# The share of magenta in the window's part of the screen, as the user sees it. (A picture of
# the window itself would not do: the X server fills what another window hides as it likes.)
magenta() {
  timeout 30 import -window root -crop "${win_w}x${win_h}+${win_x}+${win_y}" "$gui_work/shot.png" ||
    die "could not take a picture of the screen"
  convert "$gui_work/shot.png" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:mean]' info:
}
covered() { [ "$(magenta)" != 0 ]; }
uncovered() { [ "$(magenta)" = 0 ]; }

# The wait lasts at most the program's ten seconds, so what can be readied before it is: a
# window of the test's own covers the program's above its buttons before Print is pressed, and
# goes during the wait; what it covered shows the program's controls only once the program has
# painted them anew.
coproc cover { "$probe" cover "$win_x" "$win_y" "$win_w" "$((print_top - 2))"; }
gui_pids+=("$cover_PID")
# Bash forgets a coprocess's descriptors once it ends; these copies outlive it.
exec {cover_out}<&"${cover[0]}" {cover_in}>&"${cover[1]}"
read -r -t "$gui_timeout" said <&"$cover_out" && [ "$said" = shown ] || die "the cover did not show"
wait_until "$gui_timeout" covered || die "the cover never showed over the window"
move_pointer $((win_x + print_left + print_width / 2)) $((win_y + print_top + print_height / 2))
normal="$(cursor)"

begin_case "the busy cursor during the wait"
clicked_at=$SECONDS
xdotool click 1
wait_until "$gui_timeout" grep -q '^held$' "$gui_work/gate.log" || die "Print never reached the server"
held_at=$SECONDS
wait_until "$gui_timeout" cursor_is_not "$normal" || die "the cursor over the window stayed as it was"

begin_case "the window repaints during the wait"
echo >&"$cover_in"
read -r -t "$gui_timeout" said <&"$cover_out" && [ "$said" = gone ] || die "the cover did not go"
exec {cover_out}<&- {cover_in}>&-
wait_until "$gui_timeout" uncovered || die "the window was not repainted: $(magenta) of it still shows the cover"

begin_case "a second click during the wait starts no second job"
xdotool click 1
still_waiting

# The click left the keyboard on Print, and Tab would take it to the edit box, selecting the
# code for the letters after it to replace. Dropped keys change nothing: after the wait, a Z
# goes to Print as well, and Copia below copies the code whole. (A Tab let through would leave
# the keyboard in the edit box for the Z to replace the code; letters let through would replace
# it themselves.)
begin_case "typing and Tab during the wait change nothing"
press Tab X Y
still_waiting
rm "$hold"
echo "the gate held the program's requests for $((SECONDS - held_at)) s"
wait_until "$gui_timeout" cursor_is "$normal" || die "the busy cursor stayed after the job"
press Z
# Copia answers only once every click and key before it has been handled.
park_pointer
click_control "$main_window" Copia
code="$(expected_code "$program")"
wait_until "$gui_timeout" clipboard_is "$code" ||
  die "Copia copied '$(clipboard_text)', not $code, after the job and the keys during it"
h wait-idle 60
jobs="$(h jobs | cut -d' ' -f2 | tr '\n' ' ')"
[ "$jobs" = "completed " ] || die "the queue has jobs '$jobs', not one completed job"
[ "$(h outputs | wc -l)" = 1 ] || die "the queue printed $(h outputs | wc -l) pages, not 1"
has_error_box "$window_pid" && die "an error box showed"

begin_case "the window still works"
click_control "$main_window" Exit
expect_program_ends
echo "PASS"
