#!/usr/bin/env bash
# What "Copia" put on the clipboard stays there after the window closes, on a display without a
# clipboard manager: the program's process ends (the shell that started it gets its prompt
# back), a process of the program's own in a session of its own serves the text, and it ends as
# soon as another program copies something or the display closes. Where a clipboard manager
# runs, it gets the text.
# Copies of the program show that an upgrade while the window is open keeps the code, and that
# a program file others may write is never run again.
# Usage: test_clipboard_kept.sh PROGRAM MANAGER_PROBE WINDOW_MODULE OTHER_BUILDS_WINDOW_MODULE
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
source "$(dirname "$0")/lib/keeper.sh"
program="$(readlink -f "$1")"
manager_probe="$2"
window_module="$3"
other_module="$4"
built_program="$program"

# Each ROW is a target a client may ask for and the text it must get: "TARGET|text".
expect_targets() {
  local row target got
  for row; do
    target="${row%%|*}"
    got="$(timeout 10 xclip -o -selection clipboard -t "$target" 2>&1 || true)"
    if [ "$got" = "${row#*|}" ]; then
      ok "$target gives the text"
    else
      fail "$target gives '$got'"
    fi
  done
}

# Starts the window through a pipe, copies TEXT (the whole edit box, after pasting TEXT into it
# unless it is the code), runs COMMAND... if given, leaves with Salir and waits until the pipe
# has closed: nothing the program left running may hold the shell's output open.
copy_and_leave() {
  local text="$1"
  shift
  # shellcheck disable=SC2016  # the inner shell expands it
  start_main_window --launcher sh -c '"$1" 2>&1 | cat' sh "$program"
  if [ "$text" != "$code" ]; then
    click_control "$main_window" Edit1
    set_clipboard "$text"
    press ctrl+a ctrl+v ctrl+a
  fi
  set_clipboard "(nothing copied)"
  click_control "$main_window" Copia
  wait_until "$gui_timeout" clipboard_is "$text" || die "copied '$(clipboard_text)', not '$text'"
  [ "$#" = 0 ] || "$@"
  click_control "$main_window" Salir
  wait_until "$gui_timeout" process_ended "$window_pid" || die "the program did not end"
  wait_until "$gui_timeout" process_ended "$program_pid" ||
    die "the program has ended, but something it left holds its output open"
  expect_program_ends
  ok "the program has ended and its output is closed"
}

code="$(expected_code "$program")"
# A window closed after a copy by an earlier test left its keeper: taking the clipboard ends it.
set_clipboard "(nothing copied)"
wait_until "$gui_timeout" none_left ||
  die "processes of $program are running before the test: $(program_processes)"

begin_case "the code, after the window has closed"
copy_and_leave "$code"
expect_targets "UTF8_STRING|$code" "STRING|$code" "TEXT|$code"
targets="$( (timeout 10 xclip -o -selection clipboard -t TARGETS 2>&1 || true) | sort | tr '\n' ' ')"
[ "$targets" = "STRING TARGETS TEXT TIMESTAMP UTF8_STRING " ] ||
  fail "the clipboard offers: $targets"
expect_keeper

begin_case "another program copies"
set_clipboard "copied elsewhere"
expect_none_left

# The edit box takes any text; STRING carries ISO 8859-1, where a character it lacks is "?".
edited="Código ñ € Ω"
begin_case "edited text: $edited"
copy_and_leave "$edited"
expect_targets "UTF8_STRING|$edited" "STRING|$(printf 'C\363digo \361 ? ?')"
expect_keeper
set_clipboard "copied elsewhere"
expect_none_left

# Copies of the program and its window module in a folder of the test's own. An upgrade while
# the window is open replaces both by rename, as a package manager does, and the keeper still
# serves the code, named as the program, whether the new module is of the same build or of
# another (which the old program refuses). A program file its group or anyone may write is
# never run again: nothing keeps the code.
# Each row: the copy's change | whether the code stays after the window ("kept" or "lost").
copies=(
  "upgraded to the same build|kept"
  "upgraded to another build's module|kept"
  "writable by its group|lost"
  "writable by anyone|lost"
)
# Replaces the copy's program, then its window module by MODULE, each by a rename.
upgrade() {
  cp "$built_program" "$install/tavrel.new"
  mv -f "$install/tavrel.new" "$install/tavrel"
  cp "$1" "$install/tavrel-window.so.new"
  mv -f "$install/tavrel-window.so.new" "$install/tavrel-window.so"
}
for row in "${copies[@]}"; do
  change="${row%%|*}"
  begin_case "a copy of the program, $change"
  install="$(mktemp -d "$gui_work/install.XXXXXX")"
  cp "$built_program" "$install/tavrel"
  cp "$window_module" "$install/tavrel-window.so"
  program="$install/tavrel"
  case "$change" in
    "upgraded to the same build") copy_and_leave "$code" upgrade "$window_module" ;;
    "upgraded to another"*) copy_and_leave "$code" upgrade "$other_module" ;;
    *"its group"*) chmod g+w "$program" && copy_and_leave "$code" ;;
    *anyone) chmod o+w "$program" && copy_and_leave "$code" ;;
  esac
  if [ "${row#*|}" = kept ]; then
    expect_targets "UTF8_STRING|$code"
    expect_keeper
  elif clipboard_is "$code"; then
    fail "the code stayed on the clipboard"
  fi
  set_clipboard "copied elsewhere"
  expect_none_left
  program="$built_program"
done

begin_case "nothing copied"
start_main_window "$program"
click_control "$main_window" Salir
expect_program_ends
none_left || fail "processes of the program remain: $(program_processes)"
clipboard_is "copied elsewhere" || fail "the clipboard holds '$(clipboard_text)'"

begin_case "with a clipboard manager"
start_process manager "$manager_probe"
manager_pid="$started_pid"
manager_says() { grep -qxF "$1" "$gui_work/manager.log"; }
wait_until "$gui_timeout" manager_says ready || die "the clipboard manager did not start"
copy_and_leave "$code"
if manager_says "saved $code"; then
  ok "the clipboard manager has the code"
else
  fail "the clipboard manager says: $(tr '\n' ' ' <"$gui_work/manager.log")"
fi
clipboard_is "$code" || fail "the clipboard holds '$(clipboard_text)'"
none_left || fail "processes of the program remain: $(program_processes)"
kill "$manager_pid"
wait_until "$gui_timeout" process_ended "$manager_pid" || die "the clipboard manager did not end"

# A display of the test's own, which it can close, as a logout, a dropped remote desktop or a
# stopped virtual display does: under a keeper and an open window, which both end, the window
# with status 1 and the toolkit's word on why, not a crash.
begin_case "the display closes"
start_process xvfb Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$gui_work/own-display"
xvfb_pid="$started_pid"
wait_until "$gui_timeout" test -s "$gui_work/own-display" || die "Xvfb did not start"
DISPLAY=":$(tr -d '[:space:]' <"$gui_work/own-display")"
copy_and_leave "$code"
expect_keeper
start_main_window "$program"
kill "$xvfb_pid"
wait_exit "$program_pid"
[ "$exit_status" = 1 ] || fail "the window ended with status $exit_status, not 1"
grep -q . "$gui_work/program.log" || fail "the window ended without a word on standard error"
expect_none_left

finish
