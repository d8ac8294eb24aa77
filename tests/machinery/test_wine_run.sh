#!/usr/bin/env bash
# The trust check of the qemu-i386 that tests/support/wine-run.sh runs Wine's 32-bit code with,
# on a fake qemu root in a cache of the test's own (no network, no Wine run): a qemu-i386 that
# others may change, or that belongs to another user, is refused before it runs; a trusted one
# is run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fake_cache.sh"
export TAVREL_WIN32_WINE=qemu

# A 32-bit build's runner, configured as the build configures it.
mkdir "$work/build"
sed -e "s|@TAVREL_SOURCE_DIR@|$source_dir|" -e 's|@TAVREL_WINEARCH@|win32|' \
  "$source_dir/tests/support/wine-run.sh" >"$work/build/wine-run.sh"
chmod 0755 "$work/build/wine-run.sh"

folder="$("$roots" folder qemu)"
mkdir -p -m 0700 "$TAVREL_ROOT_CACHE" "$folder"
mkdir -p "$folder/root/usr/bin"
echo fake >"$folder/made"
qemu="$folder/root/usr/bin/qemu-i386"
# The fake says it ran, and fails, so the check stops there.
printf '#!/bin/sh\necho "fake qemu-i386 ran" >&2\nexit 1\n' >"$qemu"

# Each row: the case | how qemu-i386 is left | whether it is refused as untrusted.
rows=(
  "anyone may change it|chmod 0757 \"\$qemu\"|refused"
  "its group may change it|chmod 0775 \"\$qemu\"|refused"
  "it belongs to another user|chmod 0755 \"\$qemu\"; chown 1234 \"\$qemu\"|refused"
  "root's, changed by root alone|chmod 0755 \"\$qemu\"; chown 0 \"\$qemu\"|run"
)
for row in "${rows[@]}"; do
  IFS='|' read -r check_case change want <<<"$row"
  eval "$change"
  out="$("$work/build/wine-run.sh" --check 2>&1)" && fail "the check passed: $out" && continue
  if [[ "$out" == *"qemu-i386 cannot be trusted"* ]]; then
    [ "$want" = refused ] && ok "refused before it ran" || fail "refused: $out"
  else
    [ "$want" = run ] && ok "trusted, then it failed as the fake does" ||
      fail "not refused as untrusted: $out"
  fi
done
finish
