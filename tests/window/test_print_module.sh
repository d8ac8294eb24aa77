#!/usr/bin/env bash
# (Linux) "Print" and the printing module. Missing or damaged when the window opens: the error
# box, captioned with the program's title, and the window carries on. Replaced after the window
# opened (an upgrade: another build's module renamed over it, as a package manager does) or
# removed: Print still prints, from the module the window found as it started. Copies of the
# program run from a folder of their own with the window module beside them.
# Usage: test_print_module.sh PROGRAM OTHER-BUILD-MODULE
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/error_box.sh"
program="$1"
other_module="$2"
build_dir="$(dirname "$program")"

source "$(dirname "$0")/../support/cups-client.sh"
trap 'h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT
jobs_are() { [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "$1" ]; }

# Each row: the module before the window opens | what happens to it once it is open | the
# outcome of Print ("box" or "prints").
rows=(
  "missing|nothing|box"
  "damaged|nothing|box"
  "this build's|replaced by another build's|prints"
  "this build's|removed|prints"
)
for row in "${rows[@]}"; do
  IFS='|' read -r before after outcome <<<"$row"
  begin_case "Print with the printing module $before, then $after"
  h reset
  app="$(mktemp -d "$gui_work/app.XXXXXX")"
  cp "$program" "$app/tavrel"
  cp "$build_dir/tavrel-window.so" "$app/"
  case "$before" in
    damaged) echo "not a library" >"$app/tavrel-print.so" ;;
    "this build's") cp "$build_dir/tavrel-print.so" "$app/" ;;
  esac
  start_main_window "$app/tavrel"
  case "$after" in
    "replaced by another build's")
      cp "$other_module" "$app/tavrel-print.so.new"
      mv -f "$app/tavrel-print.so.new" "$app/tavrel-print.so"
      ;;
    removed) rm "$app/tavrel-print.so" ;;
  esac
  click_control "$main_window" Print
  if [ "$outcome" = box ]; then
    wait_error_box "$window_pid"
    focus_window "$found_window"
    press Return
    wait_until "$gui_timeout" error_box_gone "$window_pid" || die "Enter left the box open"
  else
    wait_until "$gui_timeout" jobs_are "completed " ||
      die "Print printed nothing (jobs: '$(h jobs | tr '\n' ';')')$(has_error_box "$window_pid" && echo ', and an error box showed')"
    has_error_box "$window_pid" && die "an error box showed"
  fi
  expect_program_runs
  click_control "$main_window" Exit
  expect_program_ends
done
echo "PASS"
