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
tab=$'\t'
if [[ "${lines[0]:-}" == *"${tab}Generador de Códigos${tab}"* ]]; then
  ok window
else
  fail "window: the first line is not the window named by its title"
fi
expect_line "edit box named by its label, the code its value" "[^$tab]*${tab}Generador de Códigos:${tab}[0-9A-F]{6}${tab}.*"
for caption in Copia Exit Print Salir "https?://.*"; do
  expect_line "$caption named by its caption" "[^$tab]*${tab}${caption}${tab}${tab}.*"
done
finish
