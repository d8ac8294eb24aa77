#!/usr/bin/env bash
# Keyboard focus: Tab walks Edit1, Copia, Exit, Salir, Print and back to Edit1, which then has
# its whole text selected, and Shift+Tab walks back; Space and Enter press the focused button.
# Usage: test_focus.sh PROGRAM...
#
# X11 cannot see which control inside a window has the focus, so the test looks for the focused
# button's focus mark (support/window.sh, focus_moves_to); what typing and pressing keys does confirms the
# edit box and the buttons.
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

begin_case "Tab order, and back to the edit box with its text selected"
start_main_window "${program[@]}"
remember_buttons
for button in "${gui_buttons[@]}"; do
  focus_moves_to Tab "$button"
done
focus_moves_to Tab none
# Typing replaces the selected text: after selecting what was typed, Tab, Space ("Copia") copies
# just that, which it would not if the Tab had left any of the code unselected.
press A B shift+Home
focus_moves_to Tab Copia
set_clipboard "(nothing copied)"
press space
wait_until "$gui_timeout" clipboard_is AB ||
  die "Copia copied '$(clipboard_text)', not the typed AB that replaced the whole text"

begin_case "Enter presses the focused button"
set_clipboard "(nothing copied)"
press Return
wait_until "$gui_timeout" clipboard_is AB || die "Enter on Copia copied '$(clipboard_text)'"

begin_case "Shift+Tab walks the order backwards"
focus_moves_to shift+Tab none
for button in Print Salir Exit Copia; do
  focus_moves_to shift+Tab "$button"
done
expect_program_runs
click_control "$main_window" Salir
expect_program_ends

# Each row: the focused button | the key that presses it. Both buttons end the program.
for row in "Exit|space" "Salir|Return"; do
  target="${row%%|*}"
  begin_case "$target pressed with ${row#*|}"
  start_main_window "${program[@]}"
  remember_buttons
  for button in "${gui_buttons[@]}"; do
    focus_moves_to Tab "$button"
    [ "$button" = "$target" ] && break
  done
  press "${row#*|}"
  expect_program_ends
done

begin_case "at start the edit box has the focus and its whole text selected"
start_main_window "${program[@]}"
press Z shift+Home
set_clipboard "(nothing copied)"
click_control "$main_window" Copia
wait_until "$gui_timeout" clipboard_is Z ||
  die "typing Z at start and selecting back to the start selected '$(clipboard_text)'"
