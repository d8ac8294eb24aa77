#!/usr/bin/env bash
# The Linux program built from these sources with Debian 13's compiler and Qt, in a Debian 13
# root (tests/support/debian-root.sh, root trixie-build), and the linux preset's tests run
# there, in build/debian13; a test that needs the protocol files only Debian 13 has (the
# clipboard keeper's data-control messages) runs there only. Every test runs there as on the
# machine itself: none needs what a root lacks (the one skipped on every Linux system,
# BadComputerName.RenameStoresAtMostFifteenCharacters, is for Windows, which renames at restart).
# Usage: test_debian13_build.sh [CTEST-ARGUMENTS...]
# Exits 77, its last line saying why, when the root cannot be made here.
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
roots="$source_dir/tests/support/debian-root.sh"
if ! reason="$("$roots" path trixie-build)"; then
  echo "not run: $reason"
  exit 77
fi
echo "root made $("$roots" made trixie-build)"
# The tests write into the root (the CUPS harness its queue's settings under /etc/cups), so it
# runs over a throwaway layer; the build goes to the bound sources, a home to /tmp (the machine's).
# The root has no ccache: the test command's compiler launcher stays outside.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
exec "$roots" run trixie-build --bind "$source_dir" --scratch -- /bin/sh -c '
  cd "$1" && shift && mkdir -p build
  export HOME="$(mktemp -d /tmp/tavrel-debian13-home.XXXXXX)"
  trap "rm -rf \"\$HOME\"" EXIT
  echo "$(gcc --version | head -n 1); Qt $(qtpaths6 --qt-version 2>/dev/null)"
  cmake --preset linux -B build/debian13 >build/debian13.configure.log 2>&1 ||
    { cat build/debian13.configure.log; exit 1; }
  cmake --build build/debian13 -j2 >build/debian13.build.log 2>&1 ||
    { tail -n 40 build/debian13.build.log; exit 1; }
  ctest --test-dir build/debian13 --timeout 600 --output-on-failure -LE "^(release|roots|fuzz)\$" "$@"
' sh "$source_dir" "$@"
