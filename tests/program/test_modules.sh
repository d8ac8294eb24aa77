#!/usr/bin/env bash
# The Linux program's modules from outside: the command-line options load neither Qt nor CUPS
# nor X, the window loads its module from the program's own folder only, and a missing, damaged
# or stale module is refused with a message naming it.
# Usage: test_modules.sh PROGRAM STALE_INTERFACE_MODULE STALE_STAMP_MODULE OTHER_FLAGS_MODULE
# OTHER_FLAGS_MODULE is a module of the other Linux build: with the sanitizers when PROGRAM has
# none, without them when it has.
# The window module is taken from beside PROGRAM; TAVREL_MODULE_DIR names the install's module
# folder under the prefix (default lib/tavrel). No display is needed: DISPLAY names one that
# does not exist, so a window module that loads finds no display and the code is printed.
set -uo pipefail
program="$1" stale_interface="$2" stale_stamp="$3" other_flags="$4"
build_dir="$(dirname "$program")"
module_dir="${TAVREL_MODULE_DIR:-lib/tavrel}"
source "$(dirname "$0")/../support/checks.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-modules.XXXXXX")" || exit 1
trap 'rm -rf "$tmp"' EXIT

# Only what the test sets reaches the program.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY LD_LIBRARY_PATH TAVREL_MODULE_MARK
no_display=":7391"
# A name of the libraries the options must not load, as the dynamic loader reports them.
toolkit='lib(Qt6[A-Za-z]*|cups|xcb[-a-z]*)\.so|tavrel-(window|print)\.so'
code="$(env -u DISPLAY "$program" --code)"

# The program's own links: no toolkit, print or X library.
needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
if grep -Eq "$toolkit" <<<"$needed"; then
  fail "the program links $(grep -E "$toolkit" <<<"$needed" | paste -sd' ')"
else
  ok "links $(paste -sd' ' <<<"$needed")"
fi

# LD_DEBUG=libs names every library the loader opens, at start and by dlopen alike.
for option in --code --report --details --version --help; do
  log="$tmp/ld$option.log"
  out="$(DISPLAY="$no_display" LD_DEBUG=libs LD_DEBUG_OUTPUT="$log" "$program" "$option" 2>&1)"
  status=$?
  opened="$(cat "$log".* 2>/dev/null | sed -n 's/.*calling init: //p')"
  rm -f "$log".*
  if [ "$status" != 0 ] || [ -z "$out" ]; then
    fail "$option: status $status, output:"
    indent <<<"$out"
  elif ! grep -q 'libc\.so' <<<"$opened"; then
    fail "$option: LD_DEBUG reported no libraries at all"
  elif grep -Eq "$toolkit" <<<"$opened"; then
    fail "$option loaded:"
    grep -E "$toolkit" <<<"$opened" | indent
  else
    ok "$option loads no toolkit library"
  fi
done

# The window path does load the module and Qt: the check above can see them.
log="$tmp/ld-window.log"
out="$(DISPLAY="$no_display" LD_DEBUG=libs LD_DEBUG_OUTPUT="$log" "$program" 2>&1)"
opened="$(cat "$log".* 2>/dev/null | sed -n 's/.*calling init: //p')"
rm -f "$log".*
if grep -q "^$build_dir/tavrel-window.so$" <<<"$opened" && grep -q 'libQt6Widgets' <<<"$opened" &&
  [ "${out%%$'\n'*}" = "$code" ]; then
  ok "the window path loads $build_dir/tavrel-window.so and Qt"
else
  fail "the window path printed '$out' and loaded:"
  indent <<<"$opened"
fi

# install DIR [MODULE-FILE]: a copy of the program in DIR, with the window module when given.
install_copy() {
  mkdir -p "$1"
  cp "$program" "$1/tavrel"
  [ -z "${2:-}" ] || cp "$2" "$1/tavrel-window.so"
}

# expect_refused LABEL DIR REASON-PATTERN [ENV...]: the copy in DIR, asked for its window,
# ends with status 1 and names its window module and why it cannot be loaded.
expect_refused() {
  local label="$1" dir="$2" reason="$3"
  shift 3
  local out status
  out="$(cd "$tmp/cwd" && env DISPLAY="$no_display" "$@" "$dir/tavrel" 2>&1)"
  status=$?
  if [ "$status" = 1 ] &&
    grep -Eq "^tavrel: the window module $dir/tavrel-window\.so cannot be loaded: $reason\$" \
      <<<"$out"; then
    ok "$label: $out"
  else
    fail "$label: status $status (want 1), output:"
    indent <<<"$out"
  fi
}
mkdir -p "$tmp/cwd"

install_copy "$tmp/missing/bin"
expect_refused "no module" "$tmp/missing/bin" \
  "it is missing \(and not in $tmp/missing/$module_dir either\)"
out="$("$tmp/missing/bin/tavrel" --code 2>&1)"
[ "$out" = "$code" ] && ok "no module: --code works" || fail "no module: --code printed '$out'"
out="$(env -u DISPLAY "$tmp/missing/bin/tavrel" 2>&1)"
[ "${out%%$'\n'*}" = "$code" ] && ok "no module, no display: the code is printed" ||
  fail "no module, no display: printed '$out'"

# Damaged modules: cut short, or not a library at all.
install_copy "$tmp/cut" "$build_dir/tavrel-window.so"
truncate -s 4096 "$tmp/cut/tavrel-window.so"
expect_refused "module cut short" "$tmp/cut" "it is cut short: 4096 of its [0-9]+ bytes are there"
install_copy "$tmp/text"
seq 1 200 | sed "s/^/not a library /" >"$tmp/text/tavrel-window.so"
expect_refused "module that is text" "$tmp/text" "it is not a library"
install_copy "$tmp/dir"
mkdir "$tmp/dir/tavrel-window.so"
expect_refused "module that is a folder" "$tmp/dir" "it is missing"

# Modules from another build.
install_copy "$tmp/stale-interface" "$stale_interface"
expect_refused "module of another interface" "$tmp/stale-interface" \
  "it was built for interface version [0-9]+, this program needs version [0-9]+"
# One whose file carries another stamp never runs: a module of a build with other compiler flags
# can end the process while it loads (a sanitizer's run-time library does, loaded after others),
# before its answer could be read. (Checked against a loader that read the stamp only from the
# answer, and a stamp without the flags: the plain program died with the sanitizer's message.)
stale_mark="$tmp/stale-mark"
install_copy "$tmp/stale-stamp" "$stale_stamp"
install_copy "$tmp/other-flags" "$other_flags"
for stale in "module of another build|$tmp/stale-stamp|.+, this program is .+" \
  "module built with other compiler flags|$tmp/other-flags|.+ built with .+, this program is .+|.+, this program is .+ built with .+"; do
  IFS='|' read -r label dir stamps <<<"$stale"
  expect_refused "$label" "$dir" "it belongs to another build of the program \(($stamps)\)" \
    TAVREL_MODULE_MARK="$stale_mark"
  if [ -e "$stale_mark" ]; then
    fail "$label: the refused module ran"
    rm -f "$stale_mark"
  fi
done

# The install's module folder, relative to the program's: bin/../$module_dir.
mkdir -p "$tmp/prefix/$module_dir"
install_copy "$tmp/prefix/bin"
cp "$build_dir/tavrel-window.so" "$tmp/prefix/$module_dir/"
out="$(DISPLAY="$no_display" "$tmp/prefix/bin/tavrel" 2>&1)"
[ "${out%%$'\n'*}" = "$code" ] && ok "module from the install's $module_dir" ||
  fail "module in $module_dir: printed '$out'"

# Modules planted where a library search would look: the current folder, LD_LIBRARY_PATH,
# and a relative lib/tavrel under the current folder. The planted module marks its loading.
mark="$tmp/planted-mark"
for place in "$tmp/cwd" "$tmp/cwd/$module_dir" "$tmp/library-path"; do
  mkdir -p "$place"
  cp "$stale_interface" "$place/tavrel-window.so"
  cp "$stale_interface" "$place/libtavrel-window.so"
done
install_copy "$tmp/plain/bin"
expect_refused "modules planted in the current folder and LD_LIBRARY_PATH" "$tmp/plain/bin" \
  "it is missing .*" TAVREL_MODULE_MARK="$mark" LD_LIBRARY_PATH="$tmp/library-path:."
if [ -e "$mark" ]; then
  fail "a planted module was loaded"
else
  ok "no planted module was loaded"
fi
# The planted module does mark when it is loaded, so the check above can fail.
install_copy "$tmp/marking" "$stale_interface"
TAVREL_MODULE_MARK="$mark" DISPLAY="$no_display" "$tmp/marking/tavrel" >/dev/null 2>&1
[ -e "$mark" ] && ok "the planted module marks its loading" ||
  fail "the planted module left no mark when loaded from the program's folder"

# Trust: a module, and every folder from it up to the root, must belong to root or the user who
# runs the program and be writable by nobody else (a sticky folder such as /tmp excepted), or
# nothing of it runs: the planted module's constructor would leave its mark.
# (Checked against a loader without the ownership check: every refusal below failed, the planted
# module's mark was left.)
skipped=0
rm -f "$mark"
# expect_untrusted LABEL DIR REASON-PATTERN: refused for REASON, and the module never ran.
expect_untrusted() {
  expect_refused "$1" "$2" "$3" TAVREL_MODULE_MARK="$mark"
  if [ -e "$mark" ]; then
    fail "$1: the refused module ran"
    rm -f "$mark"
  fi
}
install_copy "$tmp/group/bin" "$stale_interface"
chmod g+w "$tmp/group/bin/tavrel-window.so"
expect_untrusted "module writable by its group" "$tmp/group/bin" \
  "$tmp/group/bin/tavrel-window\.so can be written by its group"
install_copy "$tmp/group-folder/bin" "$stale_interface"
chmod g+w "$tmp/group-folder/bin"
expect_untrusted "module folder writable by its group" "$tmp/group-folder/bin" \
  "$tmp/group-folder/bin can be written by its group"
mkdir -p "$tmp/open"
install_copy "$tmp/open/bin" "$stale_interface"
chmod 0777 "$tmp/open"
expect_untrusted "a folder on the way writable by anyone" "$tmp/open/bin" \
  "$tmp/open can be written by anyone"
# A link from a trusted folder into that one: the target is what counts.
install_copy "$tmp/link/bin"
ln -s "$tmp/open/bin/tavrel-window.so" "$tmp/link/bin/tavrel-window.so"
expect_untrusted "a link into a folder anyone can write" "$tmp/link/bin" \
  "$tmp/open can be written by anyone"
if [ "$(id -u)" = 0 ]; then
  install_copy "$tmp/owner/bin" "$stale_interface"
  chown 65534 "$tmp/owner/bin/tavrel-window.so"
  expect_untrusted "module of another user" "$tmp/owner/bin" \
    "$tmp/owner/bin/tavrel-window\.so belongs to user 65534, not to root or to user 0 who runs the program"
  mkdir -p "$tmp/theirs"
  install_copy "$tmp/theirs/bin" "$stale_interface"
  chown 65534 "$tmp/theirs"
  expect_untrusted "a folder on the way of another user" "$tmp/theirs/bin" \
    "$tmp/theirs belongs to user 65534.*"
else
  echo "not run: the modules of another user (chown needs root)"
  skipped=1
fi
# A copy outside a bin folder, in a folder whose parent anyone may fill: the install's module
# folder is not looked for there, so a module planted at ../lib/... never runs.
mkdir -p "$tmp/shared"
chmod 1777 "$tmp/shared"
install_copy "$tmp/shared/x1"
mkdir -p "$tmp/shared/$module_dir"
cp "$stale_interface" "$tmp/shared/$module_dir/tavrel-window.so"
expect_untrusted "a copy outside bin ignores ../$module_dir" "$tmp/shared/x1" "it is missing"
# What must keep working: a sticky folder on the way (as /tmp is), with a prefix of one's own.
mkdir -p "$tmp/shared/prefix/$module_dir"
install_copy "$tmp/shared/prefix/bin"
cp "$build_dir/tavrel-window.so" "$tmp/shared/prefix/$module_dir/"
out="$(DISPLAY="$no_display" "$tmp/shared/prefix/bin/tavrel" 2>&1)"
[ "${out%%$'\n'*}" = "$code" ] && ok "a prefix under a sticky folder loads its module" ||
  fail "a prefix under a sticky folder: printed '$out'"
chmod 0755 "$tmp/open" "$tmp/shared"

finish
[ "$skipped" -eq 0 ] || exit 77
