#!/usr/bin/env bash
# A release's signed Windows program as Windows checks it, under Wine: WinVerifyTrust (through
# trust_probe) accepts the signed program and tells a changed byte and a missing signature (Wine
# accepts any authority: test_release.sh checks the authority with osslsigncode); the signed
# program still starts and shows its window (tests/window/test_window.sh), and tells the version
# the unsigned build tells. Each release given is checked so (a time-stamped one too: its stamp
# must not make Windows refuse it); the window, of the first one's program.
# It runs beside the build's own tests, on a display and in a Wine prefix of its own.
# Usage: test_release_windows.sh BUILD_DIR RELEASE_FOLDER...
#   BUILD_DIR       the win32 or win64 build, with its wine-run.sh and tests/package/trust_probe.exe
#   RELEASE_FOLDER  a release of the test keys (scripts/release --test-keys, or --settings with
#                   the settings of --make-test-keys, as test_release.sh makes them)
# Exits 77, saying why, where this machine cannot run the build's programs.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR RELEASE_FOLDER..." >&2
  exit 2
fi
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"
[ -x "$1/wine-run.sh" ] || die "$1 is not a configured Windows build"
build="$(cd "$1" && pwd)"
shift
for release in "$@"; do
  [ -d "$release" ] || die "no release in $release: the release test made none"
done
case "$(sed -n 's/^export WINEARCH=//p' "$build/wine-run.sh")" in
  win32) program=Tavrel.exe ;;
  win64) program=Tavrel-64bit.exe ;;
  *) die "$build/wine-run.sh names no Wine width" ;;
esac
if ! reason="$("$build/wine-run.sh" --check)"; then
  echo "not run: this machine cannot run the build's programs: $reason"
  exit 77
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-release-windows.XXXXXX")" || exit 1
# A build folder of its own for the session, the window test and Wine: the build's Wine runner
# (whose prefix is the one beside it), a copy of the build's prefix, and what the window test
# reads from a build.
build_dir="$tmp/build"
mkdir -p "$build_dir/generated" "$build_dir/tests"
cp "$build/wine-run.sh" "$build_dir/"
cp "$build/generated/TForm1.form" "$build_dir/generated/"
cp "$build/tests/put_on_clipboard.exe" "$build_dir/tests/"
# Wine writes its registry files whole (a new file, then a rename), so a copy is never half one.
[ ! -f "$build/wineprefix/.tavrel-ready" ] || cp -a "$build/wineprefix" "$build_dir/wineprefix"
wine="$build_dir/wine-run.sh"
session="$source_dir/tests/support/session.sh"
trap '"$session" stop "$build_dir"; rm -rf "$tmp"' EXIT
"$session" start "$build_dir" || die "cannot start the test session"

first=""
for release in "$@"; do
  release="$(cd "$release" && pwd)"
  version="$(basename "$release")" && version="${version%-TEST}"
  check_case="$(basename "$release")"
  signed="$tmp/$(basename "$release")-$program"
  first="${first:-$signed}"
  cp "$release/$program" "$signed"
  rm -f "$tmp/unsigned.exe" "$tmp/changed.exe"
  osslsigncode remove-signature -in "$signed" -out "$tmp/unsigned.exe" >/dev/null ||
    die "osslsigncode cannot take the signature off $program"
  cp "$signed" "$tmp/changed.exe"
  change_byte "$tmp/changed.exe" $(($(stat -c %s "$signed") / 2))

  # WinVerifyTrust's answer for each file. Each row: the file | its answer | the answer's name.
  answers=(
    "$signed|0x00000000|accepted"
    "$tmp/changed.exe|0x80096010|TRUST_E_BAD_DIGEST"
    "$tmp/unsigned.exe|0x800b0100|TRUST_E_NOSIGNATURE"
  )
  for row in "${answers[@]}"; do
    IFS='|' read -r file want name <<<"$row"
    # Wine's drive Z: is the Linux root.
    got="$("$wine" "$build/tests/package/trust_probe.exe" "Z:${file//\//\\}" 2>&1 | tr -d '\r')"
    if [ "$got" = "$want" ]; then
      ok "WinVerifyTrust on $(basename "$file"): $want ($name)"
    else
      fail "WinVerifyTrust on $(basename "$file"): '$got', want $want ($name)"
    fi
  done

  shown_signed="$("$wine" "$signed" --version 2>&1 | tr -d '\r')"
  shown_unsigned="$("$wine" "$tmp/unsigned.exe" --version 2>&1 | tr -d '\r')"
  if [ "$shown_signed" = "Tavrel $version" ] && [ "$shown_signed" = "$shown_unsigned" ]; then
    ok "the signed and the unsigned program both read '$shown_signed' from their version resource"
  else
    fail "--version: signed '$shown_signed', unsigned '$shown_unsigned', want 'Tavrel $version'"
  fi
done
check_case=""

echo "the signed program's window:"
if TAVREL_BUILD_DIR="$build_dir" TAVREL_GUI_PLATFORM=win32 \
  "$source_dir/tests/window/test_window.sh" "$wine" "$first" 2>&1 | indent; then
  ok "the signed program starts and shows its window"
else
  fail "the signed program's window test failed"
fi
finish
