#!/usr/bin/env bash
# Starts a GoogleTest program once, asking it for its cases, and checks they are the ones the
# build listed from its source (tests/CMakeLists.txt): the program starts at all, and no case is
# left out of the build's tests or registered for a case the program does not have.
# Usage: gtest-cases.sh LIST [RUNNER...] PROGRAM   (LIST: the build's cases, Suite.Name a line)
set -uo pipefail
list="$1"
shift
got="$("$@" --gtest_list_tests </dev/null 2>&1)"
status=$?
# "Suite.\r\n  Name\r\n" (a Windows program ends its lines with CR LF).
cases="$(tr -d '\r' <<<"$got" | awk '
  /^[^ ]/ { suite = $1; next }
  /^  [^ ]/ { print suite $1 }' | sort)"
if [ "$status" -ne 0 ] || [ -z "$cases" ]; then
  echo "FAIL the program did not list its cases (status $status):"
  sed 's/^/  | /' <<<"$got" | tail -n 20
  exit 1
fi
if [ "$cases" != "$(sort "$list")" ]; then
  echo "FAIL the program's cases differ from the build's (< the build's, > the program's):"
  diff <(sort "$list") <(echo "$cases") | grep '^[<>]'
  exit 1
fi
echo "ok   $(wc -l <<<"$cases") cases, as the build listed them"
