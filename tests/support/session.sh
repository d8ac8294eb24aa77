#!/usr/bin/env bash
# Starts and stops what the tests of one build share: an Xvfb display and, for the Windows
# build, a persistent Wine server (a cold one costs seconds per test program). For the Windows
# build it also measures how long a Wine program takes to start here, and writes how many times a
# quiet machine's waits the tests' waits should be (tests/support/wait.sh) to session/time-factor:
# Wine under qemu-i386, or on a busy machine, is many times slower.
# Usage: session.sh start|stop BUILD_DIR
set -euo pipefail
action="$1"
build_dir="$2"
state="$build_dir/session"

stop_pid() {
  local file="$1"
  [ -f "$file" ] || return 0
  local pid
  pid="$(cat "$file")"
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

case "$action" in
  start)
    "$0" stop "$build_dir"
    mkdir -p "$state"
    # Xvfb picks a free display number itself and writes it to the descriptor it is given.
    exec 3> "$state/displayfd"
    # Own sessions: CTest ends the process group of the test that started them. -noreset: the
    # server would otherwise reset, refusing connections, whenever its last client leaves.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$state/xvfb.log" 2>&1 &
    echo $! > "$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 1 300); do [ -s "$state/displayfd" ] && break; sleep 0.1; done
    [ -s "$state/displayfd" ] || { echo "session: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    echo ":$(tr -d '[:space:]' < "$state/displayfd")" > "$state/display"
    if [ -x "$build_dir/wine-run.sh" ]; then
      setsid "$build_dir/wine-run.sh" --server >"$state/wineserver.log" 2>&1 &
      echo $! > "$state/wineserver.pid"
      # The first Wine program starts the prefix's services, which outlive it and would hold on
      # to a test's output (CTest then waits for them); start them here, detached. Then one
      # starts as every test's will, and is timed.
      "$build_dir/wine-run.sh" --time-factor </dev/null >"$state/time-factor" 2>"$state/time.log" ||
        echo 1 >"$state/time-factor"
      echo "session: $(cat "$state/time.log"); waits scaled by $(cat "$state/time-factor")"
    else
      echo 1 >"$state/time-factor"
    fi
    echo "session: display $(cat "$state/display")"
    ;;
  stop)
    if [ -f "$state/wineserver.pid" ]; then
      # Ends the prefix's services and programs; the server itself is stopped below.
      "$build_dir/wine-run.sh" --wineserver -k 2>/dev/null || true
    fi
    stop_pid "$state/wineserver.pid"
    stop_pid "$state/xvfb.pid"
    rm -f "$state/display" "$state/displayfd"
    ;;
  *)
    echo "usage: session.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
