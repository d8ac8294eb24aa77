#!/usr/bin/env bash
# The Linux window at a scale factor of 2, set either way a desktop sets it: QT_SCALE_FACTOR=2,
# and Xft.dpi 192 in the display's resources. hidpi_probe checks that every control keeps its
# designed place in logical pixels, is drawn at twice the device pixels with its font, and that
# no text is cut off; the screenshots are kept in the build's artifacts/.
# Usage: test_hidpi.sh HIDPI_PROBE
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
probe="$1"
artifacts="$gui_build_dir/artifacts"
mkdir -p "$artifacts"

# The display's resources are put back as they were: this display is shared with other tests.
resources_were_set=""
xprop -root RESOURCE_MANAGER | matches '^RESOURCE_MANAGER(STRING)' && resources_were_set=1
restore_resources() {
  [ -n "$resources_were_set" ] || xprop -root -remove RESOURCE_MANAGER 2>/dev/null || true
  gui_cleanup
}
trap restore_resources EXIT

run_probe() {  # case-name ENV...
  local name="$1"
  shift
  local shot="$artifacts/hidpi-$name.png"
  rm -f "$shot"
  env "$@" "$probe" 2 "$shot" >"$gui_work/probe.out" 2>"$gui_work/probe.log" ||
    { cat "$gui_work/probe.out"; die "the probe found faults"; }
  cat "$gui_work/probe.out"
  # The window's client area is 488x188 logical pixels: the picture has twice that.
  [ "$(identify -format '%wx%h' "$shot")" = 976x376 ] ||
    die "the screenshot is $(identify -format '%wx%h' "$shot"), not 976x376"
}

begin_case "QT_SCALE_FACTOR=2"
run_probe scale-factor-2 QT_SCALE_FACTOR=2

begin_case "Xft.dpi 192"
if [ -n "$resources_were_set" ]; then
  echo "skipped: the display already has resources of its own, which this test would change"
else
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
  run_probe xft-dpi-192 -u QT_SCALE_FACTOR
fi
