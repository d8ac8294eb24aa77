# Helpers of the tests that read the window through AT-SPI, as a screen reader does: a private
# D-Bus session bus and AT-SPI's bus launcher, started and stopped (by process id) by the test,
# and tests/window/probes/a11y_probe.py to read the tree and press controls. Source it after support/window.sh.

a11y_probe="$(dirname "${BASH_SOURCE[0]}")/../probes/a11y_probe.py"

# Starts a session bus of the test's own and AT-SPI's bus on it; exports what the program and
# the probe need to find them.
start_a11y_bus() {
  dbus-daemon --session --nofork --print-address=3 3>"$gui_work/bus.address" \
    >"$gui_work/dbus.log" 2>&1 &
  gui_pids+=("$!")
  wait_until "$gui_timeout" test -s "$gui_work/bus.address" || die "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$gui_work/bus.address")"
  export DBUS_SESSION_BUS_ADDRESS
  # Without a display the launcher leaves the display's root window alone (it would otherwise
  # name its bus there for every later client); programs find it through the session bus.
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/libexec/at-spi-bus-launcher --launch-immediately \
    >"$gui_work/at-spi.log" 2>&1 &
  a11y_launcher_pid=$!
  gui_pids+=("$a11y_launcher_pid")
  wait_until "$gui_timeout" a11y_bus_running || die "AT-SPI's bus did not start"
  # The launcher's own bus daemon is its child: stopped by id too, first.
  local child
  for child in $(ps -o pid= --ppid "$a11y_launcher_pid"); do gui_pids=("$child" "${gui_pids[@]}"); done
  # Qt's bridge reports to AT-SPI only when a screen reader is known to run, or when told to.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
a11y_bus_running() {
  [ -n "$(ps -o pid= --ppid "$a11y_launcher_pid")" ] &&
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1
}

# The program's accessibility tree as a11y_probe.py prints it; fails while there is none.
a11y_tree() { timeout 30 /usr/bin/python3 "$a11y_probe" tree 2>>"$gui_work/probe.log"; }
a11y_window_shown() { a11y_tree | matches $'^1\tframe\t'"$gui_main_title"$'\t'; }
a11y_press() {
  timeout 30 /usr/bin/python3 "$a11y_probe" press "$1" 2>>"$gui_work/probe.log" ||
    die "could not press '$1' through AT-SPI"
}

# Waits for the program's window to appear in the accessibility tree and keeps its tree in
# a11y_lines (depth, role, name, actions, text, labelled by; tab-separated).
wait_a11y_window() {
  wait_until "$gui_timeout" a11y_window_shown || die "the window never appeared to AT-SPI"
  mapfile -t a11y_lines < <(a11y_tree)
}

# The names AT-SPI's versions give ROLE: Debian 13's (2.56) calls a push button "button", as
# ARIA does, where Debian 12's (2.46) says "push button"; the role itself is the same.
a11y_role_names() {
  case "$1" in
    "push button") printf '%s\n' "push button" button ;;
    *) printf '%s\n' "$1" ;;
  esac
}

# Expects a line of the tree: ROLE NAME ACTIONS TEXT LABELLED-BY, in the window (depth 2), the
# role by any of its names.
expect_a11y() {
  local role="$1" name wants=()
  shift
  while IFS= read -r name; do
    wants+=(-e "$(printf '2\t%s\t%s\t%s\t%s\t%s' "$name" "$@")")
  done < <(a11y_role_names "$role")
  printf '%s\n' "${a11y_lines[@]}" | matches -xF "${wants[@]}" ||
    die "no '$(printf '2|%s|%s|%s|%s|%s' "$role" "$@")' in the tree:
$(printf '%s\n' "${a11y_lines[@]}" | tr '\t' '|')"
}
