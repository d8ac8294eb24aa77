#!/usr/bin/env bash
# The release when something is wrong or someone stops it, in seconds: a stand-in for cmake on
# the PATH "builds" small files (a real .deb, real Windows programs from the cross compilers),
# and everything else is the real release with real keys. Checks that
#   - it refuses, before building, a changed tree, a commit without its tag, a missing, readable
#     or open key, a file in a folder others may change, a wrong password or passphrase (never
#     asking for one, though a terminal is there), a half-made release in the way;
#   - a release that fails after building (a signing tool whose program does not strip back to
#     the build) leaves nothing, and the next one is whole: SHA256SUMS lists every file;
#   - no agent or other process it started outlives it, the keys' own agent never holds their
#     passphrase, and INT or TERM, to its process or to its group, stop it and what it started,
#     with nothing written (--make-test-keys too).
# Usage: test_release_faults.sh (test_release.sh runs it before its full releases)
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"
source "$source_dir/tests/package/release_support.sh"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-release-faults.XXXXXX")" || exit 1
chmod 700 "$tmp"
# Every program the releases start carries this mark, so that what outlives them can be found.
mark="$$-$RANDOM-$RANDOM"
trap 'none_left "$mark" >/dev/null; rm -rf "$tmp"' EXIT

export GIT_AUTHOR_NAME="Tavrel test" GIT_AUTHOR_EMAIL=test@tavrel.invalid
export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"
clone="$tmp/clone"
clone_tree "$source_dir" "$clone"
release="$clone/scripts/release"
arch="$(dpkg --print-architecture)"

# --- The stand-in build: the files each preset's targets give, the Windows programs real ones.
stub="$tmp/stub"
mkdir -p "$stub/bin"
echo 'int main(void) { return 0; }' >"$stub/main.c"
for row in "win32 i686-w64-mingw32-gcc" "win64 x86_64-w64-mingw32-gcc"; do
  read -r preset compiler <<<"$row"
  "$compiler" -O2 -s "$stub/main.c" -o "$stub/$preset.exe" || die "$compiler cannot build"
done
cat >"$stub/bin/cmake" <<EOF
#!/bin/sh
# Stands in for cmake in the release's copy of the tree. STUB_HOLD=PRESET holds that preset's
# build (as a long compilation would) until it is stopped.
set -eu
case "\$1" in
  --preset) mkdir -p "build/\$2" && exit 0 ;;
  --build) preset="\$3" target="\$5" ;;
  *) echo "cmake stand-in: \$*?" >&2 && exit 2 ;;
esac
if [ "\${STUB_HOLD:-}" = "\$preset" ]; then
  : >"$stub/held"
  sleep 600
fi
version="\$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
case "\$preset/\$target" in
  linux/all)
    for file in tavrel tavrel-window.so tavrel-print.so; do echo "\$file" >"build/linux/\$file"; done ;;
  linux/package)
    root="build/linux/root"
    mkdir -p "\$root/DEBIAN" "\$root/usr/share/doc/tavrel"
    echo "a stand-in" >"\$root/usr/share/doc/tavrel/README"
    printf '%s\n' "Package: tavrel" "Version: \$version" "Architecture: $arch" \
      "Maintainer: Tavrel test <test@tavrel.invalid>" "Description: a stand-in" >"\$root/DEBIAN/control"
    dpkg-deb --root-owner-group --build "\$root" "build/linux/tavrel_\${version}_$arch.deb" >/dev/null ;;
  win32/tavrel | win64/tavrel) cp "$stub/\$preset.exe" "build/\$preset/Tavrel.exe" ;;
  *) echo "cmake stand-in: no target \$target in \$preset" >&2 && exit 2 ;;
esac
EOF
chmod +x "$stub/bin/cmake"
# Shims that replace a real tool for one case, each in a folder of its own.
mkdir "$stub/hold-keys" "$stub/changing-signer"
# gpg makes the key (and starts its agent), then holds until it is stopped.
cat >"$stub/hold-keys/gpg" <<EOF
#!/bin/sh
$(command -v gpg) "\$@" || exit
case " \$* " in *" --quick-gen-key "*) : >"$stub/held" && sleep 600 ;; esac
EOF
# osslsigncode signs the program with one byte of its code changed: the signature is good, but
# taking it off does not give back the build.
cat >"$stub/changing-signer/osslsigncode" <<EOF
#!/bin/bash
real="$(command -v osslsigncode)"
arguments=("\$@")
if [ "\$1" = sign ]; then
  for ((i = 1; i < \$#; i++)); do
    if [ "\${arguments[i]}" = -in ] && [ "\${arguments[i + 1]##*.}" = exe ]; then
      cp "\${arguments[i + 1]}" "\${arguments[i + 1]}.changed"
      printf '\xA5' | dd of="\${arguments[i + 1]}.changed" bs=1 seek=1100 conv=notrunc 2>/dev/null
      arguments[i + 1]="\${arguments[i + 1]}.changed"
    fi
  done
fi
exec "\$real" "\${arguments[@]}"
EOF
chmod +x "$stub"/*/*
export PATH="$stub/bin:$PATH"

# release_in LOG ARGUMENT...: the release in the clone with the stand-in build, its output in LOG.
release_in() {
  local log="$1"
  shift
  (cd "$clone" && TAVREL_RELEASE_TEST_MARK="$mark" "$release" "$@") >"$log" 2>&1
}
# snapshot FOLDER: what FOLDER holds, to see that a refused release changed nothing.
snapshot() { [ ! -e "$1" ] || (cd "$1" && find . -printf '%P %y %m\n' | LC_ALL=C sort); }

# judge_stop STATUS LOG MESSAGE DIR BEFORE WHAT: the verdict on a release that had to stop: it did
# not go ahead (STATUS, its exit status, is not 0), LOG says MESSAGE, and DIR is as BEFORE (its
# snapshot) had it; WHAT ("failed", "refused") names the release in what a failure says.
judge_stop() {
  local status="$1" log="$2" message="$3" dir="$4" before="$5" what="$6"
  if [ "$status" -eq 0 ]; then
    fail "the release went ahead"
  elif ! grep -qF -- "$message" "$log"; then
    fail "the release stopped without saying '$message':"
    indent <"$log"
  elif [ "$(snapshot "$dir")" != "$before" ]; then
    fail "the $what release changed $dir:"
    diff <(echo "$before") <(snapshot "$dir") | indent
  else
    ok "$(tail -n 1 "$log" | tr -d '\r')"
  fi
}

keys="$tmp/keys"
release_in "$tmp/keys.log" --make-test-keys "$keys" || {
  indent <"$tmp/keys.log"
  die "cannot make the test keys"
}
none_left "$mark" >/dev/null
settings="$tmp/settings"
cp "$keys/settings" "$settings"
# The publisher's key can sign only with its passphrase: gpg, allowed to ask no one, finds it
# locked, as no agent holds it unlocked. (The agent this starts, or finds, is stopped after.)
key_locked() {
  local said
  said="$(gpg --homedir "$keys/gnupg" --batch --no-tty --pinentry-mode error --local-user \
    "$(sed -n 's/^openpgp_key = //p' "$settings")" --detach-sign -o "$tmp/signed-without-passphrase" \
    /etc/hostname </dev/null 2>&1)"
  gpgconf --homedir "$keys/gnupg" --kill all
  grep -q 'signing failed: No pinentry' <<<"$said"
}

# --- Failures after the build, then a release into the same folder: it must be whole.
out="$tmp/out"
mkdir "$out"
git -C "$clone" tag "v$version"
# Each row: what is wrong | what the message says | the shims' folder.
failures_after_build=(
  "a signing tool whose program does not strip back to the build|without its signature is not the unsigned build|$stub/changing-signer"
)
for row in "${failures_after_build[@]}"; do
  IFS='|' read -r what message shims <<<"$row"
  check_case="fails after building: $what"
  before="$(snapshot "$out")"
  went=0
  PATH="$shims:$PATH" release_in "$tmp/failed.log" --settings "$settings" --out "$out" || went=$?
  judge_stop "$went" "$tmp/failed.log" "$message" "$out" "$before" failed
  left="$(none_left "$mark")" || fail "processes outlived the failed release:" "$left"
done

check_case="a release after the failures"
mkdir -m 1777 "$tmp/sticky"
cp "$clone/CMakePresets.json" "$tmp/sticky/build-settings.cmake"  # any file: the stand-in ignores it
echo "build_settings = $tmp/sticky/build-settings.cmake" >>"$settings"
if release_in "$tmp/good.log" --settings "$settings" --out "$out"; then
  ok "release --settings wrote $out/$version, with its build settings in a folder anyone may add to but no one may replace another's files in (sticky)"
  if verify_sums "$out/$version" "$keys/gnupg" "$tmp/verify.log"; then
    ok "SHA256SUMS lists every file of the release; sha256sum -c and gpg --verify accept it"
  else
    fail "the release does not verify:"
    indent <"$tmp/verify.log"
  fi
  beside="$(find "$out" -mindepth 1 -maxdepth 1 ! -name "$version" -printf '%P ')"
  [ -z "$beside" ] || fail "beside the release: $beside"
else
  fail "release --settings:"
  indent <"$tmp/good.log"
fi
# Before anything left running is stopped: an agent that kept the passphrase would sign now.
key_locked || fail "after the release the OpenPGP key signs without its passphrase"
if left="$(none_left "$mark")"; then
  ok "no agent or other process outlived the release"
else
  fail "processes outlived the release:" "$left"
fi

# --- Refusals, before anything is built, with a terminal the release must not read. Each row:
# what is wrong | what the message says | how to set it up (a command run in the clone) | the
# release's arguments.
good="$tmp/settings" bad="$tmp/bad-settings" refused="$tmp/refused"
wrong="$tmp/wrong.pass"
openssl rand -hex 24 >"$wrong" && chmod 600 "$wrong"
mkdir -m 777 "$tmp/open"
mkdir -m 775 "$tmp/group"
refusals=(
  "a changed file|the tree has changes|echo >>README.md|--test-keys"
  "no release tag|no release tag v$version|:|--settings $good"
  "no OpenPGP key|names no openpgp_key|grep -v ^openpgp_key $good >$bad|--settings $bad"
  "no code-signing key|names no code-signing key|grep -v ^authenticode_ $good >$bad|--settings $bad"
  "a key others can read|may be read by others|chmod g+r $keys/authenticode.key|--settings $good"
  "two versions|gives the version '9.9.9.9'|sed -i 's/^FILEVERSION .*/FILEVERSION 9,9,9,9/' \
resources/version.rc.in && git commit -qam v|--test-keys"
  "a key in a folder anyone may write to|which others may change|cp -p $keys/authenticode.key \
$tmp/open/ && sed 's#^authenticode_key = .*#authenticode_key = $tmp/open/authenticode.key#' $good >$bad|--settings $bad"
  "build settings in a folder its group may write to|which others may change|cp $tmp/sticky/build-settings.cmake \
$tmp/group/ && sed 's#^build_settings = .*#build_settings = $tmp/group/build-settings.cmake#' $good >$bad|--settings $bad"
  "a wrong code-signing password|its password is wrong|sed 's#^authenticode_password_file = .*#authenticode_password_file = $wrong#' \
$good >$bad|--settings $bad"
  "no code-signing password where the key has one|its password is wrong, or missing|grep -v ^authenticode_password_file $good >$bad|--settings $bad"
  "a wrong OpenPGP passphrase|the passphrase in $wrong is wrong|sed 's#^openpgp_passphrase_file = .*#openpgp_passphrase_file = $wrong#' \
$good >$bad|--settings $bad"
  "no OpenPGP passphrase where the key has one|names no openpgp_passphrase_file|grep -v ^openpgp_passphrase_file $good >$bad|--settings $bad"
  "a half-made release in the way|$version.partial is in the way|mkdir -p $refused/$version.partial && \
touch $refused/$version.partial/SHA256SUMS|--settings $good"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r what message setup arguments <<<"$row"
  check_case="refused: $what"
  # Tags from here on; the row without one checks that the tag is needed.
  [ "$what" = "no release tag" ] || git -C "$clone" tag -f "v$version" >/dev/null
  (cd "$clone" && eval "$setup") || die "cannot set up: $setup"
  before="$(snapshot "$refused")"
  # A terminal of its own: a release that asks for a password waits there until the time-out.
  # shellcheck disable=SC2086 # the arguments are the row's words
  command="$(printf '%q ' "$release" $arguments --out "$refused")"
  went=0
  (cd "$clone" && TAVREL_RELEASE_TEST_MARK="$mark" timeout -k 5 120 \
    script -qefc "$command" /dev/null) </dev/null >"$tmp/refused.log" 2>&1 || went=$?
  judge_stop "$went" "$tmp/refused.log" "$message" "$refused" "$before" refused
  left="$(none_left "$mark")" || fail "processes outlived the refused release:" "$left"
  git -C "$clone" reset -q --hard "$commit" && git -C "$clone" tag -d "v$version" >/dev/null 2>&1
  chmod 600 "$keys/authenticode.key"
  rm -rf "$refused"
done
check_case=""
key_locked || fail "after the refusals the OpenPGP key signs without its passphrase"

# --- Stopped. Each row: what is stopped | where it is held (STUB_HOLD: a preset's build; keys:
# gpg after making the key) | the signal | to its process or its group | the arguments.
git -C "$clone" tag "v$version"
stops=(
  "--make-test-keys|keys|INT|process|--make-test-keys $tmp/stopped-keys"
  "the release|win64|INT|process|--settings $good --out $tmp/stopped"
  "the release with test keys|linux|TERM|group|--test-keys --out $tmp/stopped"
)
for row in "${stops[@]}"; do
  IFS='|' read -r what hold signal to arguments <<<"$row"
  check_case="$what stopped by $signal to its $to"
  rm -f "$stub/held"
  path="$PATH"
  [ "$hold" = keys ] && path="$stub/hold-keys:$PATH"
  # A job of its own, as a terminal starts it: a process group of its own, and INT at its default
  # (a script's background commands ignore it, and so does all this test when it was started so).
  set -m
  # shellcheck disable=SC2086 # the arguments are the row's words
  (cd "$clone" && PATH="$path" STUB_HOLD="$hold" TAVREL_RELEASE_TEST_MARK="$mark" \
    exec env --default-signal=INT "$release" $arguments) >"$tmp/stopped.log" 2>&1 &
  pid=$!
  set +m
  deadline=$((SECONDS + 120))
  while [ ! -e "$stub/held" ] && kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  if [ ! -e "$stub/held" ]; then
    fail "it did not reach the point where it is stopped:"
    indent <"$tmp/stopped.log"
    kill -- "-$pid" 2>/dev/null
    wait "$pid"
    continue
  fi
  if [ "$to" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
  deadline=$((SECONDS + 30))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "it still runs 30 s after SIG$signal"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  left="$(find "$tmp/stopped" "$tmp/stopped-keys" -maxdepth 0 2>/dev/null)"
  if [ "$status" -eq 0 ] || ! grep -q "stopped by SIG$signal" "$tmp/stopped.log"; then
    fail "it ended with status $status, without saying it was stopped:"
    indent <"$tmp/stopped.log"
  elif [ -n "$left" ]; then
    fail "it left" $left
  else
    ok "it ended (status $status) and left nothing: $(tail -n 1 "$tmp/stopped.log")"
  fi
  left="$(none_left "$mark")" || fail "processes outlived it:" "$left"
  rm -rf "$tmp/stopped"
done
check_case="keys made again"
if release_in "$tmp/keys-again.log" --make-test-keys "$tmp/stopped-keys" &&
  [ -s "$tmp/stopped-keys/settings" ]; then
  ok "--make-test-keys makes the keys where a stopped one was making them"
else
  fail "--make-test-keys after a stopped one:"
  indent <"$tmp/keys-again.log"
fi
left="$(none_left "$mark")" || fail "processes outlived it:" "$left"
key_locked || fail "after the stopped releases the OpenPGP key signs without its passphrase"

finish
