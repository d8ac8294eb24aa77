#!/usr/bin/env bash
# (Linux) "Print" with the printing module missing or damaged: the error box, captioned with the
# program's title, and the window carries on. Copies of the program run from a folder of their
# own with the window module beside them.
# Usage: test_print_module.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program="$1"
build_dir="$(dirname "$program")"

for fault in missing damaged; do
  begin_case "Print with the printing module $fault"
  app="$gui_work/$fault"
  mkdir -p "$app"
  cp "$program" "$app/tavrel"
  cp "$build_dir/tavrel-window.so" "$app/"
  [ "$fault" = missing ] || echo "not a library" >"$app/tavrel-print.so"
  start_main_window "$app/tavrel"
  click_control "$main_window" Print
  wait_window Tavrel "$window_pid"
  focus_window "$found_window"
  press Return
  wait_until "$gui_timeout" window_gone Tavrel "$window_pid" || die "Enter left the box open"
  expect_program_runs
  click_control "$main_window" Exit
  expect_program_ends
done
echo "PASS"
