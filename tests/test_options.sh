#!/usr/bin/env bash
# Runs the program with each command-line option, as a support desk would from a shell.
# Usage: test_options.sh PROGRAM... (the Windows program through its Wine runner)
set -uo pipefail
program=("$@")
failures=0

check() {  # name expected-status expected-output-pattern args...
  local name="$1" status="$2" pattern="$3"
  shift 3
  local out rc
  out="$("${program[@]}" "$@" 2>/tmp/tavrel-options-err.$$ | tr -d '\r')"
  rc=$?  # the program's status: pipefail is on
  local err
  err="$(tr -d '\r' < /tmp/tavrel-options-err.$$)"
  rm -f /tmp/tavrel-options-err.$$
  if [ "$rc" != "$status" ] || ! grep -Eq -- "$pattern" <<<"$out$err"; then
    echo "FAIL $name: status $rc (want $status), output:"
    echo "$out$err" | sed 's/^/  | /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check code 0 '^[0-9A-F]{6}$' --code
code="$("${program[@]}" --code | tr -d '\r')"
check report 0 "^Computer Name: .*
Company  Name: .*
OS       Name: Microsoft .*
Finger  Print: $code\$" --report
check details 0 "^Volume: .*
File system: .*
Serial: +[0-9A-F]{4}-[0-9A-F]{4}
Read with: .*
Machine code: $code " --details
check version 0 '^Tavrel 1\.0\.0\.12$' --version
check help 0 '^Usage: tavrel ' --help
check unknown 2 "^tavrel: unknown option '--nope' \(try --help\)\$" --nope
check two-options 2 '^tavrel: expected at most one option' --code --report

[ "$failures" -eq 0 ]
