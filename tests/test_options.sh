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
OS       Name: .*
Finger  Print: $code\$" --report
# Line 3: the maker's word only on Windows; on Linux the name the system's os-release gives.
line3="$("${program[@]}" --report | tr -d '\r' | sed -n 3p)"
if [[ "${program[0]}" == *wine-run.sh ]]; then
  [[ "$line3" =~ ^OS\ {7}Name:\ Microsoft\ [^\ ] ]]
else
  # The file is read as text, never run. Only a plain ASCII PRETTY_NAME is compared here (the
  # program's own tests cover the fallbacks and the conversion to code page 1252).
  release=/etc/os-release
  [ -r "$release" ] || release=/usr/lib/os-release
  pretty="$(sed -n 's/^PRETTY_NAME=//p' "$release" | tail -n 1 | sed -E 's/^"(.*)"$/\1/; s/^'"'"'(.*)'"'"'$/\1/')"
  if [[ -n "$pretty" && "$pretty" =~ ^[\ -~]+$ && "$pretty" != *[\\\"\'\$\`]* ]]; then
    [ "$line3" = "OS       Name: $pretty" ]
  else
    [[ "$line3" == "OS       Name: "* && "$line3" != *Microsoft* ]]
  fi
fi
if [ $? -eq 0 ]; then
  echo "ok   report-os-name"
else
  echo "FAIL report-os-name: line 3 is '$line3'"
  failures=$((failures + 1))
fi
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
