#!/usr/bin/env bash
# What a screen reader gets of the window through AT-SPI: the window's title, the edit box named
# by its label with the code as its text, the buttons and the link with their captions and a
# press action. Pressing "Copia" through AT-SPI copies the code, pressing "Exit" ends the program.
# Usage: test_a11y.sh PROGRAM...   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/a11y.sh"
program=("$@")

code="$(expected_code "${program[@]}")"
start_a11y_bus
start_process program "${program[@]}"
program_pid="$started_pid"

begin_case "the tree a screen reader reads"
wait_a11y_window
link_text="$(printf '%s\n' "${a11y_lines[@]}" | awk -F'\t' '$2 == "link" { print $3 }')"
[ -n "$link_text" ] || die "no link in the tree"
expect_a11y label "Generador de Códigos:" "" "" ""
expect_a11y text "Generador de Códigos:" SetFocus "$code" "Generador de Códigos:"
for button in Copia Exit Print Salir; do expect_a11y "push button" "$button" Press,SetFocus "" ""; done
expect_a11y link "$link_text" Press "" ""

begin_case "Copia pressed through AT-SPI"
set_clipboard "(nothing copied)"
a11y_press Copia
wait_until "$gui_timeout" clipboard_is "$code" || die "copied '$(clipboard_text)', not '$code'"

begin_case "Exit pressed through AT-SPI"
a11y_press Exit
expect_program_ends
