#!/usr/bin/env bash
# The error box: an exception from a click handler is shown in a box captioned with the
# application's title; once the box is dismissed the window carries on. Runs tests/window/error_probe,
# whose buttons throw "Broken" (shown as "Broken.") and "Stopped." and close the window.
# Usage: test_error_box.sh PROBE...
#
# The box's text cannot be read from outside: X11 sees only its title, and neither toolkit copies
# a message box's text to the clipboard on Linux. Pictures of the boxes are kept beside the
# build's other test pictures for a look.
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/error_box.sh"
probe=("$@")

# The probe's buttons, in client pixels: "left top width height".
declare -A probe_button=(
  [Broken]="16 24 100 25"
  [Stopped]="132 24 100 25"
  [Close]="248 24 100 25"
)
click_probe_button() {
  local left top width height
  read -r left top width height <<<"${probe_button[$1]}"
  click_at "$probe_window" $((left + width / 2)) $((top + height / 2))
}
# Qt gives the box the keyboard itself. Wine leaves the X focus on the probe's window and hands
# the keys to its own active window, the box.
box_has_keyboard() {
  [ "$gui_platform" = win32 ] || [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

start_process probe "${probe[@]}"
probe_pid="$started_pid"
wait_window "Error probe" "$probe_pid"
probe_window="$found_window"
focus_window "$probe_window"
mkdir -p "$gui_build_dir/artifacts"

for button in Broken Stopped; do
  begin_case "a click handler throws: $button"
  click_probe_button "$button"
  wait_error_box "$probe_pid"
  box="$found_window"
  screenshot "$box" "$gui_build_dir/artifacts/error-box-$button.png"
  has_window "Error probe" "$probe_pid" || die "the probe's window went with the error"
  wait_until "$gui_timeout" box_has_keyboard "$box" || die "the box never got the keyboard"
  press Return
  wait_until "$gui_timeout" error_box_gone "$probe_pid" || die "Enter left the box open"
  process_ended "$probe_pid" && die "the probe ended with the box"
  has_window "Error probe" "$probe_pid" || die "the probe's window went with the box"
done

begin_case "the window carries on after the errors"
click_probe_button Close
wait_exit "$probe_pid"
[ "$exit_status" = 0 ] || die "the probe ended with status $exit_status"
