# The verbs every shell test uses: ok and fail report one check each (fail counts it and goes on),
# die stops the script at once, finish ends it with status 1 when any check failed.
# Source it from a test script; set check_case to name the case under way in every message, and
# define check_on_die to add what helps (logs, say) before die ends the script.
: "${failures:=0}"  # kept when a second script sources this one too
: "${check_case:=}"

ok() { echo "ok   ${check_case:+($check_case) }$*"; }

# fail MESSAGE: one check failed; the script goes on to the next.
fail() {
  echo "FAIL ${check_case:+($check_case) }$*"
  failures=$((failures + 1))
}

# die MESSAGE: something went wrong that the rest of the script cannot outlive.
die() {
  echo "FAIL ${check_case:+($check_case) }$*" >&2
  if declare -F check_on_die >/dev/null; then check_on_die >&2 || true; fi
  exit 1
}

# change_byte FILE OFFSET: writes the byte A5 at OFFSET of FILE in place, as whoever tampers with
# a file would; dies when the byte is A5 already, so the change always changes the file.
change_byte() {
  [ "$(od -An -tx1 -j "$2" -N1 "$1" | tr -d ' ')" != a5 ] ||
    die "the byte at $2 of $1 is A5 already: changing it would change nothing"
  printf '\xA5' | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

# matches GREP-ARGUMENTS...: whether a line of standard input matches, read to its end. Under
# pipefail `writer | grep -q` can fail on a match: grep -q quits at the first one, and the writer's
# next write then ends it with SIGPIPE, which the pipeline reports as its status.
matches() { grep "$@" >/dev/null; }

# expect_line DESCRIPTION PATTERN: one check, that a line of the array `lines` (a probe's output,
# one element a line) is PATTERN whole, as an extended regular expression or as plain text; on
# failure the lines are shown.
expect_line() {
  if printf '%s\n' "${lines[@]}" | matches -Ex -- "$2" ||
    printf '%s\n' "${lines[@]}" | matches -Fx -- "$2"; then
    ok "$1"
  else
    fail "$1: no line is '$2'; the probe's lines:"
    printf '%s\n' "${lines[@]}" | indent
  fi
}

# indent: quotes its input under a failure message.
indent() { sed 's/^/  | /'; }

# finish: the script's end; its status says whether every check passed.
finish() {
  if [ "$failures" -eq 0 ]; then
    exit 0
  fi
  echo "$failures check(s) failed"
  exit 1
}
