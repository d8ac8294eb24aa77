#!/usr/bin/env bash
# The 32-bit Windows program starts on Windows XP: every function it imports is one that XP's own
# DLLs export. Reads the program's import table and names each import missing from the lists in
# tests/static/windows-xp-exports/ (a DLL without a list counts as missing, and so does any name in
# known-vista-plus.txt, which those lists hold by mistake).
# Usage: test_imports.sh OBJDUMP PROGRAM.exe LISTS_DIR
set -euo pipefail
objdump="$1"
program="$2"
lists="$3"

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# objdump -p lists each DLL ("DLL Name: KERNEL32.dll") and under it one line an import: address,
# hint and name, or address and ordinal alone for an import by number.
imports="$("$objdump" -p "$program" | awk '
  /^The Import Tables/ { inside = 1; next }
  inside && /^[^ \t]/ { inside = 0 }
  inside && /DLL Name:/ { dll = tolower($3); next }
  inside && dll != "" && /^\t[0-9a-f]+\t/ { print dll, ($3 == "" ? "#" $2 : $3) }')"
# A table read wrongly would pass anything: the program surely calls into both of these.
grep -q '^kernel32\.dll ' <<<"$imports" || die "no imports of kernel32.dll read from $program"
grep -q '^user32\.dll ' <<<"$imports" || die "no imports of user32.dll read from $program"

missing=()
checked=0
while read -r dll name; do
  list="$lists/${dll%.*}.xp.txt"  # kernel32.dll -> kernel32.xp.txt, winspool.drv -> winspool
  checked=$((checked + 1))
  if [ ! -f "$list" ]; then
    missing+=("$dll $name (no list of what XP's $dll exports)")
  elif [[ "$name" == "#"* ]]; then
    missing+=("$dll ordinal ${name#\#} (imported by number, which the lists cannot vouch for)")
  elif ! grep -qxF "$name" "$list" || grep -qxF "$name" "$lists/known-vista-plus.txt"; then
    missing+=("$dll $name")
  fi
done <<<"$imports"

if [ "${#missing[@]}" -gt 0 ]; then
  printf 'not exported by Windows XP: %s\n' "${missing[@]}" >&2
  die "${#missing[@]} of the $checked imports of $program are missing on Windows XP"
fi
echo "all $checked imports of $program are exported by Windows XP's DLLs"
