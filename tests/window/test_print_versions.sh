#!/usr/bin/env bash
# "Print" in the main window under each Windows version Wine can pretend to be (the registry's
# HKCU\Software\Wine "Version"): the page reaches the CUPS harness's queue and its line 3 names
# that version as the program's table of Windows versions gives it.
#
# Where Wine's own spooler cannot end a job under a version setting, the program cannot print
# either; a small program of the test's own (support/spool_probe.cpp, bare system calls) shows
# it. Such a setting is reported as a known limit of Wine, and the program must then show the
# error box and queue nothing, never report success.
# Usage: test_print_versions.sh SPOOL_PROBE.exe PROGRAM.exe (run through the build's wine-run.sh)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/error_box.sh"
wine_run="$gui_build_dir/wine-run.sh"
spool_probe="$1"
program=("$wine_run" "$2")

source "$(dirname "$0")/../support/cups-client.sh"

set_version() {
  if [ -n "$1" ]; then
    "$wine_run" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
  else
    "$wine_run" reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
  fi
}
trap 'set_version ""; h reset >/dev/null 2>&1 || true; gui_cleanup' EXIT

# A job's text as lines with runs of spaces squeezed, as pdftotext reads it.
job_text() { pdftotext -layout "$(h document "$1")" - | tr -s ' ' | sed 's/^ //; /^[[:space:]]*$/d'; }
jobs_are() { [ "$(h jobs | cut -d' ' -f2 | tr '\n' ' ')" = "$1" ]; }

# Wine's setting and the name line 3 must give (the table's; Wine's win98 carries the " A "
# service-pack text of Second Edition).
versions=(
  "win95 Windows 95"
  "win98 Windows 98 SE"
  "winme Windows ME"
  "nt40 Windows NT"
  "win2k Windows 2000"
  "winxp Windows XP"
  "win7 Unknown"
  "win10 Unknown"
)

limits=()
for entry in "${versions[@]}"; do
  setting="${entry%% *}"
  name="${entry#* }"
  begin_case "$setting"
  set_version "$setting"
  h reset
  line3="$("${program[@]}" --report | tr -d '\r' | sed -n 3p | tr -s ' ')"
  [ "$line3" = "OS Name: Microsoft $name" ] || die "--report's line 3 reads '$line3'"

  probe_out="$("$wine_run" "$spool_probe" gdi 2>&1 | tr -d '\r')" && probe_ok=1 || probe_ok=""
  h wait-idle 60
  probe_jobs="$(h jobs | wc -l)"

  start_main_window "${program[@]}"
  click_control "$main_window" Print
  if [ -n "$probe_ok" ]; then
    wait_until "$gui_timeout" jobs_are "completed completed " ||
      die "jobs: $(h jobs | tr '\n' ';') (the spool probe printed)"
    job="$(h jobs | cut -d' ' -f1 | tail -n 1)"
    got="$(job_text "$job" | sed -n 3p)"
    [ "$got" = "OS Name: Microsoft $name" ] || die "the page's line 3 reads '$got'"
  else
    # The program must say it failed: its error box, and nothing queued.
    wait_error_box "$window_pid"
    press Return
    wait_until "$gui_timeout" error_box_gone "$window_pid" || die "Enter left the box open"
    h wait-idle 60
    [ "$(h jobs | wc -l)" = "$probe_jobs" ] || die "a job was queued: $(h jobs | tr '\n' ';')"
    call="${probe_out##*failed at }"
    read -r _ result error <<<"$(grep "^$call " <<<"$probe_out" || echo "- ? ?")"
    limits+=("$setting: $call fails in the spool probe too (returns $result, error $error); the program shows its error box")
  fi
  expect_program_runs
  click_control "$main_window" Exit
  expect_program_ends
done

for limit in "${limits[@]}"; do echo "known limit of Wine: $limit"; done
