#!/usr/bin/env bash
# The Windows program started as Explorer or a shortcut starts it, with no console and no
# redirected output (`start /unix` under Wine): a known option shows its text in a message box
# titled "Tavrel", and an argument it does not know, such as a file dropped on it, opens the
# window as if there were none. Read back with top_window_probe, which also closes each window.
# Usage: test_no_console.sh WINE_RUNNER PROGRAM.exe PROBE.exe
set -uo pipefail
runner="$1"
program="$2"
probe="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
tab=$'\t'

code="$("$runner" "$program" --code | tr -d '\r')"
usage_line="$("$runner" "$program" --help | tr -d '\r' | head -n 1)"

# Starts the program detached with ARGS, then reads the window titled TITLE once a control
# shows TEXT ("" for any); sets lines. (Before this behaviour the program ended at once without
# showing anything: the probe then finds no window, and the case fails.)
read_window() {
  local title="$1" text="$2"
  shift 2
  "$runner" start /unix "$program" "$@" </dev/null >/dev/null 2>&1
  mapfile -t lines < <("$runner" "$probe" "$title" 60 "$text" | tr -d '\r')
}

read_window Tavrel "" --code
expect_line "--code: a message box" "window${tab}#32770"
expect_line "--code: the box says the code" "Static${tab}${code}"
expect_line "--code: the program ends with status 0" "exit${tab}0"

read_window Tavrel "" --help
expect_line "--help: the usage in the box" "Static${tab}${usage_line}"

read_window "Generador de Códigos" "$code" --nope
expect_line "unknown option: the window opens" "window${tab}.*"
expect_line "unknown option: the window shows the code" "Edit${tab}${code}"
expect_line "unknown option: the window ends as usual" "exit${tab}0"

# A file dropped on the program's icon: its path is the one argument.
read_window "Generador de Códigos" "$code" 'C:\users\Public\Documents\libro.pdf'
expect_line "a dropped file: the window opens" "Edit${tab}${code}"

read_window "Generador de Códigos" "$code" --code --report
expect_line "two options: the window opens" "Edit${tab}${code}"

finish
