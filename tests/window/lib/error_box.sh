# Finding the program's error box, for the window tests: source it after support/window.sh.
# The box is captioned with the application's title, "Tavrel", and so, on Windows, is the
# application window that carries the program's taskbar button, which Wine maps as a window of
# 1x1 pixels; the box is the window of that title larger than that.

# The error box of process PID; fails when it shows none.
error_box_of() {
  local pid="$1" w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Tavrel ] || continue
    local WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    if [ "$WIDTH" -gt 1 ] || [ "$HEIGHT" -gt 1 ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
has_error_box() { error_box_of "$1" >/dev/null; }
error_box_gone() { ! has_error_box "$1"; }
error_box_or_end() { has_error_box "$1" || process_ended "$1"; }

# Waits for the error box of process PID, which must not end meanwhile; sets found_window.
wait_error_box() {
  wait_until "$gui_timeout" error_box_or_end "$1" || die "no error box titled 'Tavrel' appeared"
  found_window="$(error_box_of "$1")" || die "process $1 ended without an error box"
}
