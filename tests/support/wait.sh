# Waiting for a condition in the test scripts: source it, then `wait_until SECONDS COMMAND...`
# polls COMMAND until it succeeds, and fails once SECONDS have passed. SECONDS are a quiet
# machine's: they are scaled by TAVREL_TIME_FACTOR, else by the factor the test session measured
# for the build (TAVREL_BUILD_DIR/session/time-factor, tests/support/session.sh), so a slow or
# busy machine waits longer. A test may define wait_fault, which is asked once a second: what it
# prints is a fault that ends the wait at once (printed on the standard error).
wait_factor="${TAVREL_TIME_FACTOR:-$(cat "${TAVREL_BUILD_DIR:-/nonexistent}/session/time-factor" 2>/dev/null || true)}"
[[ "$wait_factor" =~ ^[1-9][0-9]?$ ]] || wait_factor=1

wait_until() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds * wait_factor)) polls=0 fault
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    if declare -F wait_fault >/dev/null && ((++polls % 10 == 0)) && fault="$(wait_fault)" &&
      [ -n "$fault" ]; then
      echo "$fault" >&2
      return 1
    fi
    sleep 0.1
  done
}
