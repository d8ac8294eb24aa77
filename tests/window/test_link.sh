#!/usr/bin/env bash
# The link label opens the build's web address with the system's opener. The opener's way ends at
# a recorder instead of a browser: Qt runs xdg-open, and Wine's winebrowser runs xdg-open too,
# which, with no desktop environment and no handler set up, runs $BROWSER.
# Usage: test_link.sh ADDRESS PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
address="$1"
shift
program=("$@")

recorder="$gui_work/browser"
cat >"$recorder" <<END
#!/bin/sh
printf '%s\n' "\$@" >"$gui_work/opened.part" && mv "$gui_work/opened.part" "$gui_work/opened"
END
chmod +x "$recorder"
# A home and XDG folders of the test's own hold no handlers and no desktop settings.
mkdir -p "$gui_work/home" "$gui_work/config" "$gui_work/data"
opener_environment=(
  -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION
  -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID -u DEFAULT_BROWSER
  HOME="$gui_work/home" XDG_CONFIG_HOME="$gui_work/config" XDG_DATA_HOME="$gui_work/data"
  XDG_CONFIG_DIRS="$gui_work/config" XDG_DATA_DIRS="$gui_work/data" BROWSER="$recorder"
)

begin_case "clicking the link opens $address"
start_main_window env "${opener_environment[@]}" "${program[@]}"
click_control "$main_window" Link
wait_until "$gui_timeout" test -f "$gui_work/opened" || die "nothing was opened"
opened="$(cat "$gui_work/opened")"
accepted=("$address")
# Wine hands the address on in its canonical form, where an empty path is written "/".
if [ "$gui_platform" = win32 ] && [[ "$address" =~ ^https?://[^/?#]+$ ]]; then
  accepted+=("$address/")
fi
for candidate in "${accepted[@]}"; do
  [ "$opened" = "$candidate" ] && break
  [ "$candidate" = "${accepted[-1]}" ] && die "opened '$opened', not '$address'"
done
expect_program_runs
