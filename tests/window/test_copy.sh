#!/usr/bin/env bash
# "Copia": without touching anything it copies the whole machine code; after the user selects
# part of the edit box with the keyboard it copies exactly that part.
# Usage: test_copy.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
start_main_window "${program[@]}"

begin_case "whole code as the window starts"
set_clipboard "(nothing copied)"
click_control "$main_window" Copia
wait_until "$gui_timeout" clipboard_is "$code" || die "copied '$(clipboard_text)', not '$code'"

# Each row: the keys pressed after a click into the edit box | the part of the code selected.
selections=(
  "Home shift+Right shift+Right|${code:0:2}"
  "End shift+Left shift+Left|${code:4:2}"
  "Home Right Right shift+Right shift+Right shift+Right|${code:2:3}"
  "Home shift+End|$code"
)
for row in "${selections[@]}"; do
  keys="${row%%|*}"
  begin_case "selected with: $keys"
  # A click puts the caret in the box without selecting its text.
  click_control "$main_window" Edit1
  # shellcheck disable=SC2086  # one key per word
  press $keys
  set_clipboard "(nothing copied)"
  click_control "$main_window" Copia
  wait_until "$gui_timeout" clipboard_is "${row#*|}" ||
    die "copied '$(clipboard_text)', not '${row#*|}'"
done

expect_program_runs
