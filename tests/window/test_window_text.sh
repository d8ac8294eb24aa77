#!/usr/bin/env bash
# The Windows program's text under ANSI code pages other than 1252, and its taskbar button.
# Runs window_text_probe under Wine with the ANSI code page of each of four locales (1252, 1251
# Russian, 1253 Greek, 932 Japanese) and checks, each time: the window caption, the control texts,
# the screen reader's names and the error box, read back through the Unicode calls, are the
# program's UTF-8 text (the window is "Generador de Códigos" under every code page, never
# "Generador de Cуdigos"); the error box is captioned "Tavrel" with its line break shown escaped;
# exactly one window carries a taskbar button, the application window captioned "Tavrel", and
# the main window is owned by it; minimising the main window hides it and minimises the
# application, and the taskbar button's restore brings it back active.
# (Against the program before its windows became Unicode and gained the application window,
# every check but the code page's and 1252's captions failed: "Generador de Cуdigos" under 1251,
# "Cσdigos" under 1253, "Cigos" under 932.)
# Usage: test_window_text.sh BUILD_DIR WINDOW_TEXT_PROBE.exe
#
# Wine takes the ANSI code page from the locale, which the build's wine-run.sh sets from
# TAVREL_WINE_LOCALE; this test runs in a prefix of its own (a prefix records the locale it last
# ran under), with locales compiled by localedef into a folder of its own (LOCPATH), as the
# machine need not have them installed.
set -uo pipefail
build_dir="$1"
probe="$2"
wine="$build_dir/wine-run.sh"
export WINEPREFIX="$build_dir/wineprefix-codepages"
export LOCPATH="$build_dir/codepage-locales"
locales="$LOCPATH"

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

mkdir -p "$locales"
for locale in ru_RU el_GR ja_JP; do
  [ -d "$locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" ||
    die "localedef could not make $locale.UTF-8 (Debian's locales package has its sources)"
done

# The prefix's own server, ended by its process id when the test ends; the prefix (made on the
# first call) and its services, which the first program starts, come up here detached from the
# test's output.
setsid "$wine" --server >/dev/null 2>&1 &
server_pid=$!
cleanup() {
  "$wine" --wineserver -k 2>/dev/null
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}
trap cleanup EXIT
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
[ -f "$WINEPREFIX/system.reg" ] || die "could not create $WINEPREFIX"

count() {  # count DESCRIPTION EXPECTED EXTENDED-REGEX: how many lines match
  local found
  found="$(printf '%s\n' "${lines[@]}" | grep -Ecx -- "$3")"
  if [ "$found" = "$2" ]; then
    ok "[$locale] $1"
  else
    fail "[$locale] $1: $found lines match '$3', not $2"
  fi
}

t=$'\t'
every="Генератор Γεννήτρια 名前 Ñandú €"
for pair in C.UTF-8:1252 ru_RU.UTF-8:1251 el_GR.UTF-8:1253 ja_JP.UTF-8:932; do
  locale="${pair%%:*}"
  codepage="${pair##*:}"
  check_case="$locale"
  output="$(TAVREL_WINE_LOCALE="$locale" timeout 120 "$wine" "$probe" </dev/null 2>/dev/null)"
  mapfile -t lines < <(printf '%s\n' "$output" | tr -d '\r')
  printf '%s\n' "${lines[@]}" | tr '\t' '|' | sed "s/^/  [$locale] | /"
  # Without this the test would pass vacuously should Wine ignore the locale.
  expect_line "ANSI code page $codepage" "acp${t}${codepage}"
  expect_line "window caption" "text${t}Generador de Códigos"
  expect_line "label beside the code" "text${t}Generador de Códigos:"
  expect_line "text of every script in a label" "text${t}${every}"
  expect_line "explanatory line" "text${t}Este programa genera un código individual para el libro."
  expect_line "screen reader: the window" "msaa${t}Generador de Códigos${t}.*"
  expect_line "screen reader: the edit box named by its label" "msaa${t}Generador de Códigos:${t}[0-9A-F]{6}"
  expect_line "screen reader: every script" "msaa${t}${every}${t}"
  count "one taskbar button" 1 "top${t}.*${t}taskbar"
  expect_line "the taskbar button is the application's, captioned Tavrel" \
    "top${t}TavrelApplication${t}Tavrel${t}unowned${t}taskbar"
  expect_line "the main window is owned, without a button of its own" \
    "top${t}TavrelForm${t}Generador de Códigos${t}owned${t}-"
  expect_line "minimising hides the window and minimises the application" "minimized${t}0${t}1"
  expect_line "restoring shows it again, active" "restored${t}1${t}0${t}form"
  expect_line "error box: caption, text, the line break escaped" \
    "errorbox${t}Tavrel${t}Impresora \"${every}\"\\\\nno responde"
done
finish
