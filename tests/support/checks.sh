# Checks for test scripts that report every fault before they end: ok and fail print a line each,
# fail counts in $failures, and the script ends with `[ "$failures" = 0 ]` or the like.
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }
# indent: quotes its input under a failure message.
indent() { sed 's/^/  | /'; }
