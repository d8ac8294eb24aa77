#!/usr/bin/env bash
# What Windows' accessibility (MSAA) reports for the window under Wine: the window named by its
# title, the edit box named by the label beside it with the code as its value, and each button
# and the link named by its caption. Usage: test_msaa.sh WINE_RUNNER MSAA_PROBE.exe
set -uo pipefail
runner="$1"
probe="$2"
mapfile -t lines < <("$runner" "$probe" | tr -d '\r')
printf '%s\n' "${lines[@]}" | tr '\t' '|' | sed 's/^/  | /'
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
expect() {  # a line of the probe's output, as an extended regular expression on the whole line
  if printf '%s\n' "${lines[@]}" | matches -Ex -- "$1"; then
    ok "$2"
  else
    fail "$2: no line matches '$1'"
  fi
}
tab=$'\t'
if [[ "${lines[0]:-}" == *"${tab}Generador de Códigos${tab}"* ]]; then
  ok window
else
  fail "window: the first line is not the window named by its title"
fi
expect "[^$tab]*${tab}Generador de Códigos:${tab}[0-9A-F]{6}${tab}.*" "edit box named by its label, the code its value"
for caption in Copia Exit Print Salir "https?://.*"; do
  expect "[^$tab]*${tab}${caption}${tab}${tab}.*" "$caption named by its caption"
done
finish
