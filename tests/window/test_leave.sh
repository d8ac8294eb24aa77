#!/usr/bin/env bash
# "Exit" and "Salir" both close the window, and the program ends with it, successfully.
# Usage: test_leave.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

for button in Exit Salir; do
  begin_case "$button"
  start_main_window "${program[@]}"
  click_control "$main_window" "$button"
  expect_program_ends
  window_gone "$gui_main_title" || die "a window titled '$gui_main_title' is still there"
done
