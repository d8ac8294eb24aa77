#!/usr/bin/env bash
# (Linux) Closing the window while "Print" waits for the print server, by the window's close
# button and by Salir: the wait ends at once, before its ten seconds are up, the program ends with
# status 0 (an error box would hold it open). Before the page has been sent no job reaches the
# queue; once it has been sent, and only the server's confirmation is awaited, the page prints.
# The program reaches the CUPS harness's scheduler through stand-ins
# (tests/support/print-server-stub.py) that hold its requests or the job's answer back.
# Usage: test_print_close.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program="$1"
probe="$(dirname "$0")/probes/x11_probe.py"

source "$(dirname "$0")/../support/cups-client.sh"
trap 'h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT

# How soon the program must end once asked to close: less than the wait's ten seconds, with a
# margin for a busy machine. (A close the wait ignored would end in the error box, which holds
# the program open.)
bound=6

# Each row: how the window is closed | when: before the page is sent (the gate lets the
# program's first check through and holds its requests after it), or once the page has been
# sent and only the server's confirmation is held back | what the queue then holds.
rows=(
  "close-button|before the page|nothing"
  "Salir|before the page|nothing"
  "Salir|after the page|the page"
)
for row in "${rows[@]}"; do
  IFS='|' read -r how when queued <<<"$row"
  begin_case "$how during the wait, $when"
  h reset
  hold="$gui_work/hold"
  touch "$hold"
  stub="$(dirname "$0")/../support/print-server-stub.py"
  if [ "$when" = "before the page" ]; then
    start_process "gate-$how" "$stub" gate "$CUPS_SERVER" "$hold" 1
  else
    start_process "gate-$how" "$stub" hold-answer "$CUPS_SERVER" never
  fi
  gate_pid="$started_pid"
  gate_log="$gui_work/gate-$how.log"
  gate_port() { [[ "$(head -n 1 "$gate_log")" =~ ^[0-9]+$ ]]; }
  wait_until "$gui_timeout" gate_port || die "the gate did not start"

  start_main_window env CUPS_SERVER="127.0.0.1:$(head -n 1 "$gate_log")" "$program"
  click_control "$main_window" Print
  wait_until "$gui_timeout" grep -q '^held$' "$gate_log" || die "Print never reached the server"
  # The scheduler makes the job once it has the page whole.
  has_job() { [ -n "$(h jobs)" ]; }
  [ "$queued" = nothing ] || wait_until "$gui_timeout" has_job || die "the page never reached the queue"
  case "$how" in
    close-button) "$probe" close "$main_window" ;;
    Salir) click_control "$main_window" Salir ;;
  esac
  asked=$SECONDS
  wait_until "$bound" process_ended "$program_pid" ||
    die "the program had not ended $bound s after the close ($((SECONDS - asked)) s)"
  expect_program_ends
  echo "ended $((SECONDS - asked)) s after the close"
  rm "$hold"
  kill "$gate_pid"
  h wait-idle 60
  if [ "$queued" = nothing ]; then
    [ -z "$(h jobs)" ] || die "a job reached the queue: $(h jobs | tr '\n' ';')"
  else
    [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "completed " ] ||
      die "the page sent before the close did not print: jobs '$(h jobs | tr '\n' ';')'"
  fi
done
echo "PASS"
