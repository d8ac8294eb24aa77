#!/usr/bin/env bash
# The cursor over the Windows program's form under Wine: the arrow over its background, the
# resize cursors over its frame (as the system's own hit test calls for them), the hand over the
# link. The probe gives the form a click handler laid out so that reading the form's own data as a
# control's would find the hand there (seen failing so: the hand over the background and frame).
# Usage: test_cursor.sh WINE_RUNNER CURSOR_PROBE.exe
set -uo pipefail
runner="$1"
probe="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
output="$(timeout 120 "$runner" "$probe" </dev/null 2>/dev/null | tr -d '\r')"
sed 's/^/  | /' <<<"$output"
mapfile -t lines <<<"$output"
t=$'\t'
# PLACE HIT-TEST CURSOR: the hit-test codes are the system's (HTCLIENT 1, HTLEFT 10, HTRIGHT 11,
# HTTOPLEFT 13, HTBOTTOM 15, HTBOTTOMRIGHT 17).
for want in "background${t}1${t}arrow" "left${t}10${t}size-we" "right${t}11${t}size-we" \
  "bottom${t}15${t}size-ns" "bottom-right${t}17${t}size-nwse" "top-left${t}13${t}size-nwse" \
  "link${t}1${t}hand"; do
  expect_line "${want//$t/ }" "$want"
done
finish
