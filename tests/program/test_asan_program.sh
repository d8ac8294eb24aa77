#!/usr/bin/env bash
# The whole Linux program under the sanitizers: opens its window on the tests' display, presses
# every button and the link, and ends with "Exit" or "Salir"; the program must end with status 0
# and no sanitizer report (leaks included, bar the third-party ones in support/lsan.supp).
#
# Usage: test_asan_program.sh WEB_ADDRESS PROGRAM...
# Environment as for the window tests ((support/window.sh)), and the CUPS harness's (TAVREL_CUPS_DIR).
set -euo pipefail
address="$1"
shift
program=("$@")
tests_dir="$(cd "$(dirname "$0")/.." && pwd)"
source "$tests_dir/support/window.sh"

source "$tests_dir/support/cups-client.sh"
trap 'h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT

# The link goes to this recorder instead of a browser: Qt hands web addresses to xdg-open,
# which with no desktop session runs $BROWSER.
cat >"$gui_work/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$gui_work/browser.out"
SCRIPT
chmod +x "$gui_work/browser"
export BROWSER="$gui_work/browser"
unset DEFAULT_BROWSER

browser_opened() { grep -qxF "$address" "$gui_work/browser.out" 2>/dev/null; }
one_job_completed() { [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "completed " ]; }

# The program ended by itself with status 0, and said nothing of a sanitizer's.
expect_clean_end() {
  expect_program_ends
  if grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$gui_work/program.log"
  then
    die "a sanitizer reported a fault"
  fi
}

code="$("${program[@]}" --code)"

begin_case "every button, then Exit"
h reset
start_main_window "${program[@]}"
set_clipboard "(nothing copied)"
click_control "$main_window" Copia
wait_until "$gui_timeout" clipboard_is "$code" || die "copied '$(clipboard_text)', not '$code'"
click_control "$main_window" Print
wait_until "$gui_timeout" one_job_completed || die "Print made no job: $(h jobs | tr '\n' ';')"
has_window Tavrel "$program_pid" && die "Print showed an error"
click_control "$main_window" Link
wait_until "$gui_timeout" browser_opened || die "the link did not open $address"
click_control "$main_window" Exit
expect_clean_end

begin_case "Print with no printer, then Salir"
h remove-default
start_main_window "${program[@]}"
click_control "$main_window" Print
wait_window Tavrel "$program_pid"
focus_window "$found_window"
press Return
wait_until "$gui_timeout" window_gone Tavrel "$program_pid" || die "the message did not close"
expect_program_runs
click_control "$main_window" Salir
expect_clean_end
echo "PASS"
