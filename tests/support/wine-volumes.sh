#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix of its own whose drives carry known volume
# serial numbers, for the machine-code tests. Wine reads each drive's serial from the
# .windows-serial file in its root once, when a Wine session starts, so the files and the drive
# links are in place before any program of this prefix runs, and never change afterwards.
# Usage: wine-volumes.sh PROGRAM.exe [ARGS...]   (the test program's cross-compiling emulator)
set -euo pipefail

build_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Its own prefix: the shared one keeps Wine's default serial for C:, and its persistent server
# would never read a new one.
export WINEPREFIX="$build_dir/wineprefix-volumes"

# letter:serial as Wine reads it (hex text); "-" leaves the drive without a serial file, so it
# shows Wine's default: the drive letter's code in the top byte (G: 4700-0000).
drives=(c:0A1B2C3D d:00C0FFEE e:0000ABCD f:FEDC0012 g:-)

exec 8>"$WINEPREFIX.drives.lock"
flock 8
# A prefix that the other Wine made is made again, without the drives.
"$build_dir/wine-run.sh" --prefix
if [ ! -f "$WINEPREFIX/.tavrel-drives" ]; then
  # wine-run.sh makes the prefix on first use. The session that starts for it has read the old
  # serials and must end before the new ones can count.
  "$build_dir/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
  "$build_dir/wine-run.sh" --wineserver --wait
  [ -d "$WINEPREFIX/dosdevices" ] || { echo "wine-volumes: no prefix at $WINEPREFIX" >&2; exit 1; }
  for drive in "${drives[@]}"; do
    letter="${drive%%:*}"
    serial="${drive#*:}"
    root="$WINEPREFIX/drive_$letter"
    if [ "$letter" != c ]; then
      mkdir -p "$root"
      ln -sfn "../drive_$letter" "$WINEPREFIX/dosdevices/$letter:"
    fi
    if [ "$serial" = - ]; then
      rm -f "$root/.windows-serial"
    else
      printf '%s\n' "$serial" >"$root/.windows-serial"
    fi
  done
  touch "$WINEPREFIX/.tavrel-drives"
fi
exec 8>&-

exec "$build_dir/wine-run.sh" "$@"
