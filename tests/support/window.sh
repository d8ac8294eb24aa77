# Shared helpers of the tests that drive the program's window (tests/window/ and the program
# tests that open it): the session's display, starting and stopping the program under test,
# waiting for conditions, keyboard and mouse through xdotool, the clipboard through xclip and
# pictures through ImageMagick. Source it from a test script after `set -euo pipefail`.
#
# The environment (set by tavrel_window_test in tests/CMakeLists.txt) names the build:
#   TAVREL_BUILD_DIR      the build folder; its session/display holds the display to use
#   TAVREL_GUI_PLATFORM   linux (the Qt program) or win32 (the Windows program under Wine)

gui_build_dir="${TAVREL_BUILD_DIR:?TAVREL_BUILD_DIR names the build folder}"
gui_platform="${TAVREL_GUI_PLATFORM:?TAVREL_GUI_PLATFORM is linux or win32}"
gui_timeout=60  # seconds any awaited condition gets on a quiet machine (wait.sh scales it)
gui_work="$(mktemp -d)"
gui_pids=()     # processes this test started, stopped on the way out

# The main window's controls, in client pixels: "left top width height", read from the form
# description the build embeds, so the clicks follow a changed layout. Each object is found by
# its name and a button also by its caption; Link is the web page's label.
gui_form="$gui_build_dir/generated/TForm1.form"
[ -r "$gui_form" ] || { echo "FAIL: no form description $gui_form (configure the build)" >&2; exit 1; }
declare -A gui_control=()
while IFS=$'\t' read -r name left top width height; do
  gui_control[$name]="$left $top $width $height"
done < <(awk '
  function flush() {
    if (name == "" || left == "") return
    print name "\t" left "\t" top "\t" width "\t" height
    if (key != name) print key "\t" left "\t" top "\t" width "\t" height
  }
  $1 == "object" { flush(); sub(/:$/, "", $2); name = key = $2; kind = $3; left = "" }
  $1 == "Left" && $2 == "=" { left = $3 }
  $1 == "Top" && $2 == "=" { top = $3 }
  $1 == "Width" && $2 == "=" { width = $3 }
  $1 == "Height" && $2 == "=" { height = $3 }
  $1 == "Caption" && $2 == "=" && kind == "TButton" { key = $0; sub(/^[^"]*"/, "", key); sub(/"$/, "", key) }
  END { flush() }' "$gui_form")
gui_control[Link]="${gui_control[Label5]:-}"
for name in Edit1 Copia Exit Print Salir Link; do
  [[ "${gui_control[$name]:-}" =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] ||
    { echo "FAIL: no geometry of $name in $gui_form" >&2; exit 1; }
done
gui_main_title="$(sed -n '/^object Form1:/,/^object /s/^  Caption = "\(.*\)"$/\1/p' "$gui_form")"
# The form's Width less the frame: two borders of four pixels.
gui_client_width=$(($(sed -n '/^object Form1:/,/^object /s/^  Width = \([0-9]*\)$/\1/p' "$gui_form") - 8))

# --- Test flow

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
# What die adds before the script ends: the tail of each started process's output.
check_on_die() {
  local log
  for log in "$gui_work"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")"
    tail -n 40 "$log"
  done
}

begin_case() {
  check_case="$1"
  echo "case: $check_case"
}

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

gui_cleanup() {
  local pid
  for pid in "${gui_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${gui_pids[@]}"; do
    wait_until 10 process_ended "$pid" || kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$gui_work"
}

# --- Processes

# A process has ended when it is gone or only its exit status is left (a zombie).
process_ended() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 0
  [[ -z "$state" || "$state" == Z* ]]
}

# Starts COMMAND... in the background, its output in $gui_work/NAME.log; sets started_pid.
start_process() {
  local name="$1"
  shift
  "$@" >"$gui_work/$name.log" 2>&1 &
  started_pid=$!
  gui_pids+=("$started_pid")
}

# Waits for PID (started by this shell) to end and sets exit_status.
wait_exit() {
  wait_until "$gui_timeout" process_ended "$1" || die "process $1 did not end"
  exit_status=0
  wait "$1" || exit_status=$?
}

# --- Display

# An X server resets when its last client leaves and refuses connections while it does, so a
# client of the test's own stays connected throughout. (It prints the root window's property,
# unset, once connected, then waits for changes that never come.)
holder_settled() { [ -s "$gui_work/holder.out" ] || process_ended "$1"; }
hold_display() {
  local deadline=$((SECONDS + gui_timeout * wait_factor)) pid
  while [ "$SECONDS" -lt "$deadline" ]; do
    xprop -root -spy _TAVREL_TEST_HOLDER >"$gui_work/holder.out" 2>/dev/null &
    pid=$!
    wait_until 10 holder_settled "$pid" || true
    if ! process_ended "$pid" && [ -s "$gui_work/holder.out" ]; then
      gui_pids+=("$pid")
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  die "display $DISPLAY accepts no connection"
}

# --- Windows

# The visible top-level window titled exactly TITLE, of process PID when one is given.
window_titled() {
  local title="$1" pid="${2:-}" w
  local search=(xdotool search --onlyvisible)
  if [ -n "$pid" ]; then search+=(--pid "$pid"); else search+=(--name .); fi
  for w in $("${search[@]}" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
has_window() { window_titled "$@" >/dev/null; }
window_gone() { ! has_window "$@"; }

# Waits for the window titled TITLE [of PID, which must not end meanwhile]; sets found_window.
window_or_end() { has_window "$@" || { [ -n "${2:-}" ] && process_ended "$2"; }; }
wait_window() {
  wait_until "$gui_timeout" window_or_end "$@" || die "no window titled '$1' appeared"
  found_window="$(window_titled "$@")" || die "process $2 ended without a window titled '$1'"
}

# Gives WINDOW the X keyboard focus. Without a window manager nobody else does: Qt asks for it
# when a window opens, but Wine leaves that to the window manager.
focus_window() {
  xdotool windowfocus --sync "$1" || die "could not focus window $1"
}

# Moves the pointer to X,Y of the screen and waits until it is there. (xdotool's own --sync
# waits for a movement, which never comes when the pointer is already in place.)
pointer_at() {
  [ "$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1,\2/')" = "$1,$2" ]
}
move_pointer() {
  xdotool mousemove "$1" "$2"
  wait_until "$gui_timeout" pointer_at "$1" "$2" || die "the pointer did not reach $1,$2"
}

# Clicks point X,Y of WINDOW. Without a window manager the X window is the bare client area, so
# client coordinates are window coordinates.
click_at() {
  local geometry left top
  geometry="$(xdotool getwindowgeometry --shell "$1")" || die "window $1 has gone"
  left="$(sed -n 's/^X=//p' <<<"$geometry")"
  top="$(sed -n 's/^Y=//p' <<<"$geometry")"
  move_pointer $((left + $2)) $((top + $3))
  xdotool click 1
}

# Clicks the centre of the main window's control NAME.
click_control() {
  local left top width height
  read -r left top width height <<<"${gui_control[$2]}"
  click_at "$1" $((left + width / 2)) $((top + height / 2))
}

# Moves the pointer off the windows, which (centred on the screen) never reach its corner.
park_pointer() { move_pointer 0 0; }

press() { xdotool key --delay 50 "$@"; }

# --- Clipboard

clipboard_text() { timeout 10 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }

# Puts TEXT on the clipboard as another program of the program's own system copies it: on
# Linux an xclip in the foreground holds it until another program takes the clipboard over; under
# Wine a Windows program copies it, since Wine takes in an X program's copy only some time later,
# and would then replace whatever the program under test had copied in the meantime.
set_clipboard() {
  if [ "$gui_platform" = win32 ]; then
    local copier="$gui_build_dir/tests/put_on_clipboard.exe" log="$gui_work/put_on_clipboard.log"
    [ -f "$copier" ] || die "no $copier (build the tests)"
    printf '%s' "$1" | "$gui_build_dir/wine-run.sh" "$copier" >"$log" 2>&1 ||
      die "could not put '$1' on the clipboard: $(tail -n 5 "$log")"
  else
    printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    gui_pids+=("$!")
  fi
  wait_until "$gui_timeout" clipboard_is "$1" || die "could not put '$1' on the clipboard"
}

# --- Pictures

# Saves WINDOW, which must exist (on a vanished window import keeps the X server grabbed until
# it is killed), as image file OUT.
screenshot() {
  timeout 30 import -window "$1" "$2" || die "could not take a picture of window $1"
}

# The pixel signatures of the main window's controls NAME... in picture IMAGE, one a line.
control_signatures() {
  local image="$1" name left top width height crops=()
  shift
  for name; do
    read -r left top width height <<<"${gui_control[$name]}"
    crops+=("${image}[${width}x${height}+${left}+${top}]")
  done
  convert "${crops[@]}" -format '%#\n' info:
}

# --- Focus marks

# X11 cannot see which control inside a window has the keyboard focus, but the focused button
# is drawn with a focus mark: the buttons are compared with their looks while the edit box has
# the focus.
gui_buttons=(Copia Exit Salir Print)

# The buttons' signatures in a picture of the main window taken now.
button_signatures() {
  screenshot "$main_window" "$gui_work/now.png"
  control_signatures "$gui_work/now.png" "${gui_buttons[@]}"
}

# Keeps the buttons' looks, as they are with the focus in the edit box, once they have settled
# (two pictures in a row alike).
remember_buttons() {
  unfocused_looks="$(button_signatures)"
  wait_until "$gui_timeout" buttons_settled || die "the buttons never stopped changing"
}
buttons_settled() {
  local now
  now="$(button_signatures)"
  [ "$now" = "$unfocused_looks" ] && return 0
  unfocused_looks="$now"
  return 1
}

# True when button NAME, and no other, looks different from its remembered look ("none": no
# button does).
focus_shows() {
  local before now changed=() i
  mapfile -t before <<<"$unfocused_looks"
  mapfile -t now < <(button_signatures)
  for i in "${!gui_buttons[@]}"; do
    [ "${before[i]}" = "${now[i]}" ] || changed+=("${gui_buttons[i]}")
  done
  focus_seen="${changed[*]:-none}"
  [ "$focus_seen" = "$1" ]
}

# Presses KEY and waits until the focus mark is on button NAME ("none": on no button).
focus_moves_to() {
  press "$1"
  wait_until "$gui_timeout" focus_shows "$2" ||
    die "after $1 the focus should be on $2, the buttons show it on: $focus_seen"
}

# --- The main window

# What the program computes as the machine code, found without the window: the Linux program
# prints it when it has no display; under Wine it comes from the serial of C: as `vol` shows it.
expected_code() {
  if [ "$gui_platform" = linux ]; then
    local printed
    printed="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@")"
    echo "${printed%%$'\n'*}"
  else
    local serial
    serial="$("$gui_build_dir/wine-run.sh" cmd /c vol c: | tr -d '\r' |
      sed -n 's/.*Serial Number is \([0-9A-Fa-f]\{4\}\)-\([0-9A-Fa-f]\{4\}\).*/\1\2/p')"
    [ ${#serial} -eq 8 ] || die "no serial number in what vol printed"
    serial="${serial^^}"
    echo "${serial:0:4}${serial:6:2}"
  fi
}

# Starts the program (COMMAND...), waits for its main window and gives it the keyboard: sets
# program_pid, window_pid and main_window. With --launcher, COMMAND starts the program as a
# child and ends when it ends; the window is then found by its title alone. The pointer keeps
# off the window, which would otherwise open with the control under it drawn as hovered.
start_main_window() {
  local launcher=""
  if [ "$1" = --launcher ]; then
    launcher=1
    shift
  fi
  park_pointer
  start_process program "$@"
  program_pid="$started_pid"
  if [ -n "$launcher" ]; then
    wait_window "$gui_main_title"
    window_pid="$(xdotool getwindowpid "$found_window")"
    gui_pids+=("$window_pid")
  else
    wait_window "$gui_main_title" "$program_pid"
    window_pid="$program_pid"
  fi
  main_window="$found_window"
  local width
  width="$(xwininfo -id "$main_window" | sed -n 's/^ *Width: //p')"
  [ "$width" = "$gui_client_width" ] ||
    die "the window is $width pixels wide, not the client area's $gui_client_width"
  focus_window "$main_window"
}

# Waits for the program to end by itself and expects exit status 0.
expect_program_ends() {
  wait_exit "$program_pid"
  [ "$exit_status" = 0 ] || die "the program ended with status $exit_status"
}

expect_program_runs() {
  process_ended "$window_pid" && die "the program has ended"
  has_window "$gui_main_title" "$window_pid" || die "the main window has gone"
}

# --- Set-up

trap gui_cleanup EXIT
DISPLAY="$(cat "$gui_build_dir/session/display" 2>/dev/null)" ||
  die "no session display in $gui_build_dir/session (the session fixture starts it)"
export DISPLAY
# The program must take the X display: neither Wayland nor Qt's offscreen platform.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
hold_display
# Qt wants a private runtime folder and warns on every start without one.
export XDG_RUNTIME_DIR="$gui_work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
