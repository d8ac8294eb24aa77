#!/usr/bin/env bash
# The main window: its exact title, the machine code it shows (the code the program computes),
# and six zeros, not the stored "N/A", when the volume query fails.
# Usage: test_window.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

# The code the window shows, read through "Copia" with the whole code selected as at start.
shown_code() {
  set_clipboard "(nothing copied)"
  click_control "$main_window" Copia
  wait_until "$gui_timeout" clipboard_is "$1" ||
    die "the window shows '$(clipboard_text)', expected '$1'"
}

begin_case "title and machine code"
code="$(expected_code "${program[@]}")"
[[ "$code" =~ ^[0-9A-F]{6}$ ]] || die "the program computes '$code', not a machine code"
start_main_window "${program[@]}"
mkdir -p "$gui_build_dir/artifacts"
screenshot "$main_window" "$gui_build_dir/artifacts/main-window.png"
shown_code "$code"
click_control "$main_window" Salir
expect_program_ends

# Each row: what windir names, and why the volume query fails there.
if [ "$gui_platform" = linux ]; then
  failing=(
    "/nonexistent/WINDOWS|a path that does not exist"
    "/proc|a file system without a volume serial"
  )
else
  failing=("Q:\\WINDOWS|a drive letter that does not exist")
fi
for row in "${failing[@]}"; do
  windir="${row%%|*}"
  begin_case "failing volume query: windir=$windir, ${row#*|}"
  if [ "$gui_platform" = linux ]; then
    start_main_window env windir="$windir" "${program[@]}"
  else
    # Wine sets windir for a program started from Linux itself, whatever the caller's value;
    # a program started by a Windows one inherits that one's environment.
    exe="$("$gui_build_dir/wine-run.sh" winepath -w "${program[-1]}" 2>/dev/null | tr -d '\r')"
    start_main_window --launcher "$gui_build_dir/wine-run.sh" cmd /c "set windir=$windir&& $exe"
  fi
  shown_code 000000
  click_control "$main_window" Salir
  expect_program_ends
done
