# Helpers of the tests of the clipboard keeper, the process of the program's own that serves
# the copied text after the window has closed. Source it after support/window.sh, with
# `program` set to the program's file (a full path).

# The processes running the program's file, the window's and any it left behind, also once the
# file has been replaced (the kernel then names it "PATH (deleted)").
program_processes() {
  local entry exe
  for entry in /proc/[0-9]*; do
    exe="$(readlink "$entry/exe" 2>/dev/null)" || continue
    [ "$exe" = "$program" ] || [ "$exe" = "$program (deleted)" ] && echo "${entry#/proc/}"
  done
  return 0
}
none_left() { [ -z "$(program_processes)" ]; }
# Waits until no process of the program remains.
expect_none_left() {
  wait_until "$gui_timeout" none_left || die "processes of the program remain: $(program_processes)"
  ok "no process of the program remains"
}

# Expects one process of the program to be left, in a session of its own, without a terminal,
# named as the program.
expect_keeper() {
  local keepers
  mapfile -t keepers < <(program_processes)
  gui_pids+=("${keepers[@]}")
  [ "${#keepers[@]}" = 1 ] || die "${#keepers[@]} processes of the program are running, not 1"
  local keeper="${keepers[0]}"
  [ "$(ps -o sid= -p "$keeper" | tr -d ' ')" = "$keeper" ] ||
    fail "process $keeper is in session $(ps -o sid= -p "$keeper"), not one of its own"
  [ "$(ps -o tty= -p "$keeper" | tr -d ' ')" = "?" ] || fail "process $keeper has a terminal"
  # ps, top and pkill know it by the program's name.
  local name
  name="$(ps -o comm= -p "$keeper")"
  [ "$name" = "$(basename "$program")" ] || fail "process $keeper is named '$name'"
}

# What the program left running is stopped too when a check fails.
stop_left_processes() {
  local pid
  for pid in $(program_processes); do kill "$pid" 2>/dev/null || true; done
  gui_cleanup
}
trap stop_left_processes EXIT

