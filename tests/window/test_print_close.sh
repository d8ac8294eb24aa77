#!/usr/bin/env bash
# (Linux) Closing the window while "Print" waits for the print server, by the window's close
# button and by Salir: the wait ends at once, before its ten seconds are up, the program ends with
# status 0 (an error box would hold it open), and no job reaches the queue. The program reaches
# the CUPS harness's scheduler through a gate (tests/support/print-server-stub.py) that lets its
# first check through and holds the requests after it.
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

for how in close-button Salir; do
  begin_case "$how during the wait"
  h reset
  hold="$gui_work/hold"
  touch "$hold"
  start_process "gate-$how" "$(dirname "$0")/../support/print-server-stub.py" gate "$CUPS_SERVER" "$hold" 1
  gate_pid="$started_pid"
  gate_log="$gui_work/gate-$how.log"
  gate_port() { [[ "$(head -n 1 "$gate_log")" =~ ^[0-9]+$ ]]; }
  wait_until "$gui_timeout" gate_port || die "the gate did not start"

  start_main_window env CUPS_SERVER="127.0.0.1:$(head -n 1 "$gate_log")" "$program"
  click_control "$main_window" Print
  wait_until "$gui_timeout" grep -q '^held$' "$gate_log" || die "Print never reached the server"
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
  [ -z "$(h jobs)" ] || die "a job reached the queue: $(h jobs | tr '\n' ';')"
done
echo "PASS"
