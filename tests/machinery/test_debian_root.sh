#!/usr/bin/env bash
# The trust checks of the Debian roots' cache (tests/support/debian-root.sh), on fake roots in a
# cache of the test's own: no network, nothing made. A cache or root that others may change is
# refused, also when the root was made before; and a root's folder changes with every part of
# the recipe that makes it, the helpers it calls included.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fake_cache.sh"

# fake_root NAME: a made root of the current recipe in the cache, private as roots are kept.
fake_root() {
  local folder
  folder="$("$roots" folder "$1")"
  mkdir -p -m 0700 "$TAVREL_ROOT_CACHE" "$folder"
  mkdir -p "$folder/root/etc" "$folder/root/tmp"
  chmod 1777 "$folder/root/tmp"
  echo fake >"$folder/root/etc/hostname"
  echo "fake" >"$folder/made"
  echo "$folder"
}

# Each row: what is wrong | the command that makes it so (in the root's folder $f) | what the
# refusal says.
rows=(
  "a cache anyone may change|chmod 0777 \"\$TAVREL_ROOT_CACHE\"|the root cache cannot be trusted"
  "a cache of another user|chown 1234 \"\$TAVREL_ROOT_CACHE\"|the root cache cannot be trusted"
  "a root folder anyone may change|chmod 0777 \"\$f/root\"|root cannot be trusted"
  "a file in a root others could reach, of another user|chmod 0755 \"\$f\"; chown 1234 \"\$f/root/etc/hostname\"|etc/hostname belongs to another user"
  "a file in a root others could reach, anyone may change|chmod 0755 \"\$f\"; chmod 0666 \"\$f/root/etc/hostname\"|etc/hostname belongs to another user or may be changed"
  "a file in a root others could reach, a user group may change|chmod 0755 \"\$f\"; chgrp 1234 \"\$f/root/etc/hostname\"; chmod 0664 \"\$f/root/etc/hostname\"|etc/hostname belongs to another user or may be changed"
)
for row in "${rows[@]}"; do
  IFS='|' read -r check_case change said <<<"$row"
  rm -rf "$TAVREL_ROOT_CACHE"
  f="$(fake_root trixie)"
  eval "$change"
  if out="$("$roots" path trixie 2>&1)"; then
    fail "the root was used: $out"
  elif [[ "$out" == *"$said"* ]]; then
    ok "refused: $out"
  else
    fail "refused for another reason: $out"
  fi
done

check_case="a root others could reach, with nothing of theirs in it"
rm -rf "$TAVREL_ROOT_CACHE"
f="$(fake_root trixie)"
chmod 0755 "$f"
if out="$("$roots" path trixie 2>&1)" && [ "$out" = "$f" ]; then
  [ "$(stat -c %a "$f")" = 700 ] && ok "used, and made private" || fail "used, but left $(stat -c %a "$f")"
else
  fail "refused: $out"
fi

# The key: a copy of the script whose recipe helper is changed names another folder.
copy="$work/tree"
mkdir -p "$copy/tests/support" "$copy/scripts/lib"
cp "$source_dir/scripts/lib/trusted.sh" "$copy/scripts/lib/"
# Each row: the function changed | the root whose folder must change.
for row in bootstrap:trixie in_root:wine recipe_qemu:qemu from:trixie-build recipe_trixie:trixie-build; do
  function="${row%%:*}" root="${row#*:}"
  check_case="a changed $function"
  sed "s/^$function() {/&\\n  : changed;/" "$roots" >"$copy/tests/support/debian-root.sh"
  chmod +x "$copy/tests/support/debian-root.sh"
  cmp -s "$roots" "$copy/tests/support/debian-root.sh" && die "no function $function() in $roots"
  before="$("$roots" folder "$root")" after="$("$copy/tests/support/debian-root.sh" folder "$root")"
  [ "$before" != "$after" ] && ok "the $root root's folder changes" ||
    fail "the $root root's folder stays $before"
done
finish
