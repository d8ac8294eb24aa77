#!/usr/bin/env bash
# Reproducible builds: builds what one preset ships twice, from two copies of the source tree made
# at different times in two folders of different depth, with the same SOURCE_DATE_EPOCH but
# another time zone, and checks that the files are the same byte for byte: the Linux
# program, its two modules and the .deb (preset linux), or Tavrel.exe (win32, win64). On a
# difference it prints diffoscope's report of it. The test programs are not built, and no
# compiler launcher (ccache) is used, so that each build compiles everything itself.
# Usage: test_reproducible.sh linux|win32|win64
# SOURCE_DATE_EPOCH, when set, is the time both builds get; else the last commit's.
set -uo pipefail
if [ $# -ne 1 ] || [[ ! "$1" =~ ^(linux|win32|win64)$ ]]; then
  echo "usage: $0 linux|win32|win64" >&2
  exit 2
fi
preset="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-reproducible.XXXXXX")" || exit 1
trap 'rm -rf "$tmp"' EXIT

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)}"
# Outside a git checkout: any fixed time will do, as long as both builds get it.
[[ "$epoch" =~ ^[0-9]+$ ]] || epoch=1700000000

# copy_sources FOLDER: the source tree's files as they are now (with any uncommitted change), the
# ones git tracks when it is a checkout, each with the time of the copy rather than its own.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -)
  else
    (cd "$source_dir" && tar --exclude=./build --exclude=./fuzz-corpus -cf - .)
  fi | tar -xmf - -C "$1"
}

# build FOLDER TIME_ZONE: copies the sources to FOLDER and builds the shipped files there. Both
# builds have the umask 022: CPack gives the .deb's three archive members the modes its temporary
# files get, so a builder whose umask lets the group write makes them rw-rw-r-- (dpkg ignores
# them).
build() {
  local folder="$1" log="$1.log"
  copy_sources "$folder" || return 1
  (
    cd "$folder" || exit 1
    umask 022
    export TZ="$2" SOURCE_DATE_EPOCH="$epoch"
    unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    # Also where ccache stands in for the compiler on the PATH.
    export CCACHE_DISABLE=1
    cmake --preset "$preset" -DBUILD_TESTING=OFF || exit 1
    if [ "$preset" = linux ]; then
      cmake --build --preset linux && cmake --build --preset linux --target package
    else
      cmake --build --preset "$preset" --target tavrel
    fi
  ) >"$log" 2>&1
}

# The files to compare, relative to the build folder.
shipped() {
  local dir="$1/build/$preset"
  if [ "$preset" = linux ]; then
    (cd "$dir" && ls tavrel tavrel-window.so tavrel-print.so tavrel_*.deb 2>/dev/null)
  else
    (cd "$dir" && ls Tavrel.exe 2>/dev/null)
  fi
}

first="$tmp/a/tavrel"
second="$tmp/another-folder/deeper/tavrel-copy"
for run in "$first UTC" "$second Pacific/Kiritimati"; do
  read -r folder zone <<<"$run"
  if ! build "$folder" "$zone"; then
    fail "$preset: the build in $folder failed:"
    tail -n 30 "$folder.log" | indent
    exit 1
  fi
done

files="$(shipped "$first")"
expected=1
[ "$preset" = linux ] && expected=4
if [ "$(wc -w <<<"$files")" -ne "$expected" ]; then
  fail "$preset: the build made $(wc -w <<<"$files") of the $expected files to compare:" $files
  exit 1
fi
for file in $files; do
  a="$first/build/$preset/$file" b="$second/build/$preset/$file"
  if cmp -s "$a" "$b"; then
    ok "$preset: $file is the same in both builds ($(stat -c %s "$a") bytes)"
  else
    fail "$preset: $file differs between the two builds:"
    if command -v diffoscope >/dev/null; then
      diffoscope --no-progress --text - "$a" "$b" 2>&1 | head -n 150 | indent
    else
      echo "  (diffoscope is not installed; cmp names the first difference)"
      cmp "$a" "$b" 2>&1 | indent
    fi
  fi
done
finish
