#!/usr/bin/env bash
# The edit box selects its whole text again whenever the window gets the keyboard back from
# another window, whatever part the user had selected; while the other window has the keyboard
# the box keeps its selection hidden. A click into the box selects nothing (test_copy.sh).
# Usage: test_window_return.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
edit_signature() {
  screenshot "$main_window" "$gui_work/edit.png"
  control_signatures "$gui_work/edit.png" Edit1
}
edit_looks_unfocused() { [ "$(edit_signature)" = "$unfocused_edit" ]; }

# Another X client to take the keyboard: a small message window.
start_process other xmessage -geometry +0+0 "another window"
wait_window xmessage
other_window="$found_window"

start_main_window "${program[@]}"
# The box's look without the focus, its selection hidden (test_hidden_selection.sh shows that
# this is how it looks holding none), with the same text: Copia takes the focus.
click_control "$main_window" Copia
unfocused_edit="$(edit_signature)"

# Each row: what happens between selecting the code's last two characters with the keyboard and
# pressing Copia | what Copia copies then.
returns=(
  "nothing|${code:4:2}"
  "another window takes the keyboard, then gives it back|$code"
)
for row in "${returns[@]}"; do
  begin_case "${row%%|*}"
  click_control "$main_window" Edit1
  press End shift+Left shift+Left
  if [ "${row%%|*}" != nothing ]; then
    focus_window "$other_window"
    # Qt learns that its window has gone to the background a moment later; the box then hides
    # its selection.
    wait_until "$gui_timeout" edit_looks_unfocused ||
      die "with another window focused the edit box still shows its selection or caret"
    focus_window "$main_window"
  fi
  set_clipboard "(nothing copied)"
  click_control "$main_window" Copia
  wait_until "$gui_timeout" clipboard_is "${row#*|}" ||
    die "Copia copied '$(clipboard_text)', not '${row#*|}'"
done

expect_program_runs
click_control "$main_window" Salir
expect_program_ends
