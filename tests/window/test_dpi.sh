#!/usr/bin/env bash
# Runs the DPI probe under Wine at 96, 144 and 192 dpi (Wine's LogPixels setting), restoring the
# prefix's setting afterwards. Usage: test_dpi.sh WINE_RUNNER PROBE.exe
set -uo pipefail
runner="$1"
probe="$2"
key='HKCU\Control Panel\Desktop'
restore() { "$runner" reg delete "$key" /v LogPixels /f >/dev/null 2>&1; }
trap restore EXIT
status=0
for dpi in 96 144 192; do
  "$runner" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  echo "--- $dpi dpi"
  "$runner" "$probe" "$dpi" | tr -d '\r' || status=1
done
exit $status
