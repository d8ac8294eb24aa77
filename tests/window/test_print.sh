#!/usr/bin/env bash
# "Print" in the main window, against the CUPS harness's queue: the report's four lines as
# --report gives them, one job a press, the edit box's current text on line 4; no default
# printer or a refusing queue shows the error box, queues nothing and leaves the window open; a
# stopped queue takes the job without a word and prints it once restarted.
# (The page's geometry is measured by test_printer.sh, through the same printer service.)
# Usage: test_print.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/error_box.sh"
program=("$@")

source "$(dirname "$0")/../support/cups-client.sh"
trap 'h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT

# A job's text as lines with runs of spaces squeezed, as pdftotext reads it.
job_text() { pdftotext -layout "$(h document "$1")" - | tr -s ' ' | sed 's/^ //; /^[[:space:]]*$/d'; }
jobs_completed() { [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "$1" ]; }
press_print_and_wait() {  # expected job states after the press, e.g. "completed completed "
  click_control "$main_window" Print
  wait_until "$gui_timeout" jobs_completed "$1" || die "jobs: $(h jobs | tr '\n' ';')"
}
expect_job_lines() {  # JOB LINE...
  local job="$1"
  shift
  local want got
  want="$(printf '%s\n' "$@" | tr -s ' ')"
  got="$(job_text "$job")"
  [ "$got" = "$want" ] || die "job $job reads:"$'\n'"$got"$'\n'"instead of:"$'\n'"$want"
}
# Dismisses the error box the program shows, which must be captioned with its title.
expect_error_box() {
  wait_error_box "$window_pid"
  [ "$gui_platform" = win32 ] || focus_window "$found_window"
  press Return
  wait_until "$gui_timeout" error_box_gone "$window_pid" || die "Enter left the box open"
  expect_program_runs
}

mapfile -t report < <("${program[@]}" --report | tr -d '\r')
[ "${#report[@]}" = 4 ] || die "--report printed ${#report[@]} lines"

begin_case "Print prints the report"
h reset
start_main_window "${program[@]}"
press_print_and_wait "completed "
job="$(h jobs | cut -d' ' -f1)"
expect_job_lines "$job" "${report[@]}"

begin_case "a second press makes a second job"
press_print_and_wait "completed completed "
[ "$(h outputs | wc -l)" = 2 ] || die "the queue produced $(h outputs | wc -l) outputs, not 2"

# The Linux program's text is UTF-8 throughout: letters of any script come back from the box as
# entered (a code page would turn the Greek letter into "?"). They are pasted: xdotool types
# letters missing from the keyboard map through a key it remaps on the fly, which Qt may read
# before it has seen the new map.
edited="EDITED 7"
pasted=""
[ "$gui_platform" = linux ] && pasted=" ñ€Ω"
begin_case "line 4 prints the edit box's text as edited: $edited$pasted"
click_control "$main_window" Edit1
press ctrl+a BackSpace
xdotool type --delay 50 "$edited"
if [ -n "$pasted" ]; then
  set_clipboard "$pasted"
  press ctrl+v
fi
edited+="$pasted"
press_print_and_wait "completed completed completed "
job="$(h jobs | cut -d' ' -f1 | tail -n 1)"
expect_job_lines "$job" "${report[@]:0:3}" "Finger  Print: $edited"

for fault in remove-default reject; do
  begin_case "Print with the queue's fault: $fault"
  h reset
  h "$fault"
  click_control "$main_window" Print
  expect_error_box
  h wait-idle 60
  [ -z "$(h jobs)" ] || die "a job was queued: $(h jobs | tr '\n' ';')"
  [ -z "$(h outputs)" ] || die "a page was printed"
done

begin_case "a stopped queue takes the job and prints it once restarted"
h reset
h disable
click_control "$main_window" Print
job_pending() { [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "pending " ]; }
wait_until "$gui_timeout" job_pending || die "jobs: $(h jobs | tr '\n' ';')"
has_error_box "$window_pid" && die "Print showed an error box for a stopped queue"
[ -z "$(h outputs)" ] || die "the stopped queue printed"
h enable
wait_until "$gui_timeout" jobs_completed "completed " || die "jobs: $(h jobs | tr '\n' ';')"
expect_job_lines "$(h jobs | cut -d' ' -f1)" "${report[@]:0:3}" "Finger  Print: $edited"

begin_case "the window still works"
h reset
press_print_and_wait "completed "
click_control "$main_window" Exit
expect_program_ends
