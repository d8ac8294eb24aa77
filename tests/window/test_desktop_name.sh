#!/usr/bin/env bash
# The names an X11 desktop takes from the program rather than from the window's caption: the
# window's WM_CLASS is "tavrel", "Tavrel", the class being the desktop entry's StartupWMClass;
# the caption itself stays exactly "Generador de Códigos", with no application name appended;
# the window carries the program's icon in the four sizes a window manager shows, and showing it
# loaded no image-format plugin (asking Qt to decode a picture loads each plugin installed).
# (Seen failing with the icon set from its PNG files: the gif, ico and jpeg plugins were loaded.)
# (The Wayland application id is checked by test_wayland.sh.)
# Usage: test_desktop_name.sh PROGRAM...   (the Linux program)
set -euo pipefail
source "$(dirname "$0")/../support/window.sh"
program=("$@")

desktop_entry="$(dirname "$0")/../../resources/es.tavrel.Tavrel.desktop"
startup_class="$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")"
[ "$startup_class" = Tavrel ] || die "the desktop entry's StartupWMClass is '$startup_class'"

start_main_window "${program[@]}"

# The value of the window's PROPERTY as xprop prints it after " = ".
property() { xprop -id "$main_window" "$1" | sed -n 's/^[^=]* = //p'; }

begin_case "WM_CLASS"
wm_class="$(property WM_CLASS)"
[ "$wm_class" = "\"tavrel\", \"$startup_class\"" ] ||
  die "WM_CLASS is $wm_class, not \"tavrel\", \"$startup_class\""

begin_case "the caption, as both title properties carry it"
for name in _NET_WM_NAME WM_NAME; do
  title="$(property "$name")"
  [ "$title" = "\"$gui_main_title\"" ] || die "$name is $title, not \"$gui_main_title\""
done

begin_case "the icon, in its four sizes"
sizes="$(xprop -id "$main_window" _NET_WM_ICON | sed -n 's/^.*Icon (\([0-9]*\) x \([0-9]*\)):.*$/\1x\2/p' |
  sort -n | tr '\n' ' ')"
[ "$sizes" = "32x32 48x48 64x64 128x128 " ] || die "_NET_WM_ICON holds the sizes '$sizes'"

begin_case "no image-format plugin loaded"
plugins="$(grep -o '[^/]*/imageformats/[^ ]*' "/proc/$window_pid/maps" | sort -u || true)"
[ -z "$plugins" ] || die "the program loaded $(echo $plugins)"

click_control "$main_window" Salir
expect_program_ends
