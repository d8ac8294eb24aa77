# Waiting for a condition in the test scripts: source it, then `wait_until SECONDS COMMAND...`
# polls COMMAND until it succeeds, and fails once SECONDS have passed.
wait_until() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
