#!/usr/bin/env bash
# Checks of the Windows program as a file, needing no Wine: a GUI executable of the build's width
# that needs no DLL beyond Windows' own.
# Usage: test_executable.sh OBJDUMP PROGRAM.exe 32|64
set -euo pipefail
objdump="$1"
program="$2"
width="$3"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

headers="$("$objdump" -p "$program")" || { echo "FAIL: $objdump cannot read $program" >&2; exit 1; }
case "$width" in
  32) format=pei-i386 magic=010b ;;
  64) format=pei-x86-64 magic=020b ;;
  *) echo "usage: test_executable.sh OBJDUMP PROGRAM.exe 32|64" >&2; exit 2 ;;
esac
grep -q "file format $format" <<<"$headers" || fail "not a $format executable"
grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || fail "optional header magic is not $magic"
grep -Eq "^Subsystem[[:space:]]+0+2[[:space:]]+\(Windows GUI\)" <<<"$headers" ||
  fail "not a Windows GUI program"

# The DLLs every Windows the program runs on has; a mingw runtime DLL here would be missing on a
# user's machine.
system_dlls="comctl32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll version.dll"
while read -r dll; do
  [[ " $system_dlls " == *" ${dll,,} "* ]] || fail "imports $dll, which is not part of Windows"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")

[ "$failures" = 0 ] && echo "ok: $program is a $width-bit Windows GUI program needing only Windows' DLLs"
[ "$failures" = 0 ]
