#!/usr/bin/env bash
# Checks of the Windows program as a file, needing no Wine: a GUI executable of the build's width
# that needs no DLL beyond Windows' own, built with the loader's and the compiler's protections.
# Usage: test_executable.sh OBJDUMP PROGRAM.exe 32|64
set -euo pipefail
objdump="$1"
program="$2"
width="$3"

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

headers="$("$objdump" -p "$program")" || die "$objdump cannot read $program"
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
# user's machine. (advapi32.dll: the stack protector's start-up draws its guard value there.)
system_dlls="advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll"
system_dlls+=" version.dll"
imported="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]')"
while read -r dll; do
  [ -z "$dll" ] || [[ " $system_dlls " == *" $dll "* ]] || fail "imports $dll, which is not part of Windows"
done <<<"$imported"
# The DLLs the program cannot do without (the system, its window, its drawing); without this an
# import table objdump did not read at all passed the check above. (Seen failing against an
# objdump whose "DLL Name:" lines were spelt differently.)
for dll in kernel32.dll user32.dll gdi32.dll; do
  grep -qx "$dll" <<<"$imported" || fail "does not import $dll (imports: ${imported//$'\n'/ })"
done

# Protections the loader applies when the header asks for them: a randomised load address
# (DYNAMIC_BASE), no execution from data pages (NX_COMPAT) and, for a 64-bit program, an address
# anywhere in its space (HIGH_ENTROPY_VA). objdump names each bit set below DllCharacteristics.
# (Seen failing against a link with -Wl,--disable-nxcompat / --disable-high-entropy-va.)
flags="$(sed -n '/^DllCharacteristics/,/^[^[:space:]]/{/^[[:space:]]/p}' <<<"$headers" | tr -d '[:blank:]')"
wanted="DYNAMIC_BASE NX_COMPAT"
[ "$width" = 64 ] && wanted+=" HIGH_ENTROPY_VA"
for flag in $wanted; do
  grep -qx "$flag" <<<"$flags" || fail "DllCharacteristics lacks $flag (has: ${flags//$'\n'/ })"
done
# Stack protection: the stripped program keeps no symbol names, but the handler the protected
# functions call carries its message. (Seen failing against a build without
# -fstack-protector-strong.)
grep -qaF 'stack smashing detected' "$program" || fail "no stack protector handler linked in"

[ "$failures" = 0 ] && ok "$program is a $width-bit Windows GUI program needing only Windows'" \
  "DLLs, with ASLR, DEP and stack protection"
finish
