#!/usr/bin/env bash
# The Linux error box shows its message as plain text: a message quoting markup from outside
# ("<b>Bold</b> &amp; text.") reaches a screen reader, through AT-SPI, exactly as it was written,
# not rendered ("Bold & text."). Runs tests/window/error_probe, whose "Markup" button throws it.
# Usage: test_error_text.sh PROBE...   (the Linux error probe)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/a11y.sh"
probe=("$@")

message='<b>Bold</b> &amp; text.'
start_a11y_bus
start_process probe "${probe[@]}"
probe_pid="$started_pid"
wait_window "Error probe" "$probe_pid"
probe_window="$found_window"
focus_window "$probe_window"

begin_case "the message of a box as a screen reader reads it"
# The "Markup" button, in client pixels: left 16, top 60, 100 by 25.
click_at "$probe_window" 66 72
wait_window Tavrel "$probe_pid"
box_reads_message() { a11y_tree | cut -f3 | matches -xF -- "$message"; }
wait_until "$gui_timeout" box_reads_message ||
  die "no object of the box reads '$message':"$'\n'"$(a11y_tree | cut -f2,3)"

begin_case "the box is dismissed and the probe closed"
focus_window "$(window_titled Tavrel "$probe_pid")"
press Return
wait_until "$gui_timeout" window_gone Tavrel "$probe_pid" || die "Enter left the box open"
click_at "$probe_window" 298 36
wait_exit "$probe_pid"
[ "$exit_status" = 0 ] || die "the probe ended with status $exit_status"
