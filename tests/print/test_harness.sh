#!/usr/bin/env bash
# The CUPS harness itself, on a scheduler of this test's own: it prints from a build that lies in
# a folder only its owner may enter (as a home folder is), and a job its filters fail ends a wait
# at once, naming the job and quoting the filter's complaint, instead of waiting out the time-out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
harness="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/support/cups-harness.sh"

work="$(mktemp -d)"  # 0700: the build's folder that no other user may enter
export TAVREL_CUPS_DIR="$work/build/cups"
trap '"$harness" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
h() { "$harness" "$@"; }
h start >/dev/null || die "the harness did not start"
eval "$(h env | sed 's/^/export /')"
unset LPDEST PRINTER
printf 'a page\n' >"$work/page.txt"

check_case="a build in a private folder"
h reset
lp "$work/page.txt" >/dev/null || die "lp refused the page"
h wait-idle 60 2>"$work/wait.err" || die "the job did not print: $(cat "$work/wait.err")"
[ "$(h jobs | cut -d' ' -f2)" = completed ] || die "jobs: $(h jobs | tr '\n' ';')"
[ -n "$(h outputs)" ] && ok "the page printed" || fail "the queue made no PDF"

check_case="a filter that fails"
h reset
# The filters, running as lp, can no longer read the job's file.
chmod 0700 "$(readlink -f "$TAVREL_CUPS_DIR")/spool"
lp "$work/page.txt" >/dev/null || die "lp refused the page"
started=$SECONDS
if h wait-idle 60 2>"$work/wait.err"; then
  fail "the wait ended as if the job had printed"
else
  took=$((SECONDS - started))
  # Well within the wait's 60 s, however slow the machine.
  [ "$took" -lt 30 ] && ok "the wait ended after $took s" || fail "the wait ended only after $took s"
  if matches -E '^job [0-9]+ failed' "$work/wait.err" && matches 'Permission denied' "$work/wait.err"
  then
    ok "it names the job and quotes the filter"
  else
    fail "it said: $(indent <"$work/wait.err")"
  fi
fi
chmod 0710 "$(readlink -f "$TAVREL_CUPS_DIR")/spool"
check_case="the next test's queue"
h reset
lp "$work/page.txt" >/dev/null || die "lp refused the page"
h wait-idle 60 2>"$work/wait.err" && ok "a reset queue prints again" ||
  fail "after a reset: $(indent <"$work/wait.err")"

check_case="stop"
dir="$(readlink -f "$TAVREL_CUPS_DIR")"
h stop
[ ! -e "$dir" ] && [ ! -e "$TAVREL_CUPS_DIR" ] && ok "nothing is left" ||
  fail "left: $(ls -d "$dir" "$TAVREL_CUPS_DIR" 2>/dev/null | tr '\n' ' ')"
finish
