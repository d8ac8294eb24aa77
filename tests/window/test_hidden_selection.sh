#!/usr/bin/env bash
# The edit box keeps its selection hidden while another control has the focus: with Copia
# focused, the box holding the whole code selected looks exactly as it does holding no selection.
# (That the selection is kept is test_focus.sh's business: Copia copies it.)
# Usage: test_hidden_selection.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

edit_signature() {
  screenshot "$main_window" "$gui_work/edit.png"
  control_signatures "$gui_work/edit.png" Edit1
}

begin_case "the whole code selected, then Copia focused"
start_main_window "${program[@]}"
remember_buttons
focus_moves_to Tab Copia
with_selection="$(edit_signature)"
screenshot "$main_window" "$gui_work/with-selection.png"

begin_case "no selection, then Copia focused"
focus_moves_to shift+Tab none
press End
focus_moves_to Tab Copia
without_selection="$(edit_signature)"

begin_case "the two look alike"
if [ "$with_selection" != "$without_selection" ]; then
  mkdir -p "$gui_build_dir/artifacts"
  cp "$gui_work/with-selection.png" "$gui_build_dir/artifacts/unfocused-selection.png"
  die "the edit box shows its selection while Copia has the focus" \
    "(picture: artifacts/unfocused-selection.png)"
fi
