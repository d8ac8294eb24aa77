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
#   - a code-signing key on a SoftHSM token, with time stamps from a test authority on 127.0.0.1,
#     signs programs that osslsigncode accepts, time stamp included, now and after the
#     certificate has expired, where a release without time stamps is refused; a key in PKCS#12
#     signs too; the OpenPGP home holds the signing subkey's secret alone, and the subkey signs;
#   - a wrong PIN, a missing token, a key that does not match its certificate, and a time-stamp
#     authority that is down, answers with an error or with something else are refused within
#     30 s, before the build; so is a group-writable file in the OpenPGP home;
#   - a full temporary folder gets one line of the release's own, and a folder of the release's
#     name that appears during the build is left as it was;
# Usage: test_release_faults.sh (test_release.sh runs it before its full releases)
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"
source "$source_dir/tests/package/release_support.sh"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-release-faults.XXXXXX")" || exit 1
chmod 700 "$tmp"
# Every program the releases start carries this mark, so that what outlives them can be found.
mark="$$-$RANDOM-$RANDOM"
trap 'stop_authorities; none_left "$mark" >/dev/null; rm -rf "$tmp"' EXIT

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
# STUB_APPEAR=FOLDER: an empty FOLDER appears during the Linux build, as another's would.
[ -z "\${STUB_APPEAR:-}" ] || [ "\$preset/\$target" != linux/all ] || mkdir "\$STUB_APPEAR"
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
# The keys' token, for every tool that reaches it.
export SOFTHSM2_CONF="$keys/softhsm2.conf"
start_authority stamps "$keys" "$tmp/tsa.log"
stamps="$authority_url"
token="$tmp/settings-token"
{ cat "$keys/settings-token" && echo "timestamp_url = $stamps"; } >"$token"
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
# Each row: what is wrong | what the message says | the shims' folder | a folder that appears
# during the build (removed again before the verdict: it must still be empty).
failures_after_build=(
  "a signing tool whose program does not strip back to the build|without its signature is not the unsigned build|$stub/changing-signer|"
  "a folder of the release's name that appeared during the build|$out/$version appeared while this release was made|$stub|$out/$version"
)
for row in "${failures_after_build[@]}"; do
  IFS='|' read -r what message shims appear <<<"$row"
  check_case="fails after building: $what"
  before="$(snapshot "$out")"
  went=0
  PATH="$shims:$PATH" STUB_APPEAR="$appear" release_in "$tmp/failed.log" --settings "$settings" \
    --out "$out" || went=$?
  # rmdir takes only an empty folder: the release must not have put itself there.
  [ -z "$appear" ] || rmdir "$appear" || fail "$appear is no longer the empty folder that appeared"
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
# The signatures were made by the subkey, whose primary key's secret the home does not hold.
check_case="the OpenPGP subkey"
gpgv --status-fd 1 --keyring "$out/$version/tavrel-archive-keyring.gpg" \
  "$out/$version/SHA256SUMS.asc" "$out/$version/SHA256SUMS" >"$tmp/gpgv.log" 2>&1
read -r signer primary < <(awk '$2 == "VALIDSIG" { print $3, $NF }' "$tmp/gpgv.log")
if ! gpg --homedir "$keys/gnupg" --batch --with-colons --list-secret-keys 2>/dev/null |
  grep -q '^sec:\([^:]*:\)\{13\}#'; then
  fail "the keys' OpenPGP home holds the primary key's secret"
elif [ -n "${signer:-}" ] && [ "$signer" != "$primary" ]; then
  ok "gpgv accepts SHA256SUMS.asc, signed by the subkey $signer of $primary"
else
  fail "SHA256SUMS.asc is not signed by a subkey:"
  indent <"$tmp/gpgv.log"
fi

# --- More good releases. Each row: what signs | the settings | whether the programs carry time
# stamps.
pkcs12_settings="$tmp/settings-pkcs12"
{
  grep -v '^authenticode_\(cert\|key\) ' "$settings"
  echo "authenticode_pkcs12 = $keys/authenticode.p12"
} >"$pkcs12_settings"
good_releases=(
  "a key on a token, with time stamps|$token|yes"
  "a key on a token, without time stamps|$keys/settings-token|no"
  "a key in PKCS#12|$pkcs12_settings|no"
)
# After the token's certificate expires (it is valid for two days).
later=$(($(date +%s) + 5 * 86400))
# Shims before the signing tools, each recording its arguments and environment.
mkdir "$stub/recording" "$tmp/records"
for tool in osslsigncode openssl gpg; do
  cat >"$stub/recording/$tool" <<EOF
#!/bin/sh
{ printf '%s\n' "$tool" "\$@"; echo "-- environment"; env; } >"\$(mktemp "$tmp/records/$tool.XXXXXX")"
exec $(command -v "$tool") "\$@"
EOF
done
chmod +x "$stub/recording"/*
for row in "${good_releases[@]}"; do
  IFS='|' read -r what with stamped <<<"$row"
  check_case="release: $what"
  good_out="$(mktemp -d "$tmp/good.XXXXXX")"
  if ! PATH="$stub/recording:$PATH" release_in "$tmp/good.log" --settings "$with" --out "$good_out"
  then
    fail "the release:"
    indent <"$tmp/good.log"
    continue
  fi
  for program in Tavrel.exe Tavrel-64bit.exe; do
    signed="$good_out/$version/$program"
    if [ "$stamped" = yes ]; then
      if verify_authenticode "$signed" "$keys/ca.pem" "$tmp/verify.log" &&
        verify_authenticode "$signed" "$keys/ca.pem" "$tmp/verify-later.log" "$later"; then
        ok "$program verifies with its time stamp now and after its certificate expired"
      else
        fail "$program does not verify with its time stamp, now or after its certificate expired:"
        cat "$tmp/verify.log" "$tmp/verify-later.log" | grep -iE 'verif|error|fail' | indent
      fi
    elif ! osslsigncode verify -CAfile "$keys/ca.pem" -in "$signed" >"$tmp/verify.log" 2>&1; then
      fail "osslsigncode verify $program:"
      indent <"$tmp/verify.log"
    elif [ "$with" = "$keys/settings-token" ] &&
      osslsigncode verify -CAfile "$keys/ca.pem" -time "$later" -in "$signed" >"$tmp/verify.log" 2>&1
    then
      fail "$program, without a time stamp, verifies after its certificate expired"
    else
      ok "$program verifies$([ "$with" = "$keys/settings-token" ] &&
        echo ", and, without a time stamp, no longer after its certificate expired")"
    fi
  done
done
check_case="secrets"
grep -lx osslsigncode "$tmp"/records/* | xargs grep -qx -- -pkcs11module ||
  fail "the shims saw no osslsigncode signing with a token"
for name in token authenticode openpgp; do
  found="$(grep -rlF -- "$(cat "$keys/$name.pass")" "$tmp/records" "$tmp/good.log")"
  if [ -z "$found" ]; then
    ok "$name.pass's secret is in no signing tool's arguments or environment, and not in the output"
  else
    fail "$name.pass's secret shows in:" $found
  fi
done
check_case=""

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
start_authority error "$keys" "$tmp/tsa.log"
answers_error="$authority_url"
start_authority garbage "$keys" "$tmp/tsa.log"
answers_garbage="$authority_url"
down="http://127.0.0.1:$(unused_port)"
# with_line SETTINGS NAME VALUE: a command that writes SETTINGS with NAME's line made VALUE.
with_line() { echo "grep -v '^$2 ' $1 >$bad && echo '$2 = $3' >>$bad"; }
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
  "a group-writable file in the OpenPGP home|pubring.kbx, which others may change|chmod g+w $keys/gnupg/pubring.kbx|--settings $good"
  "a wrong PIN|the token refused the PIN in $wrong|$(with_line "$token" authenticode_pin_file "$wrong")|--settings $bad"
  "no token|no token that|$(with_line "$token" authenticode_pkcs11_key "pkcs11:token=Not%20there;object=authenticode;type=private")|--settings $bad"
  "a token's key that does not match the certificate|does not match the certificate|$(with_line "$token" authenticode_cert "$keys/authenticode.pem")|--settings $bad"
  "a PIN in the key's address|holds a PIN; put it in authenticode_pin_file|$(with_line "$token" authenticode_pkcs11_key "pkcs11:token=Tavrel%20TEST;object=authenticode;type=private;pin-value=1234")|--settings $bad"
  "a time-stamp authority that is down|from $down after 3 tries: it cannot be reached|$(with_line "$token" timestamp_url "$down")|--settings $bad"
  "a time-stamp authority that answers with an error|after 3 tries: it answered with an error|$(with_line "$token" timestamp_url "$answers_error")|--settings $bad"
  "a time-stamp authority that answers with something else|after 3 tries: its answer is not a time stamp|$(with_line "$token" timestamp_url "$answers_garbage")|--settings $bad"
  "a time stamp from an authority the settings do not trust|does not verify against|$(with_line "$token" timestamp_ca_file /etc/ssl/certs/ca-certificates.crt)|--settings $bad"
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
  went=0 started=$SECONDS
  (cd "$clone" && TAVREL_RELEASE_TEST_MARK="$mark" timeout -k 5 120 \
    script -qefc "$command" /dev/null) </dev/null >"$tmp/refused.log" 2>&1 || went=$?
  judge_stop "$went" "$tmp/refused.log" "$message" "$refused" "$before" refused
  [ $((SECONDS - started)) -le 30 ] || fail "refused only after $((SECONDS - started)) s"
  left="$(none_left "$mark")" || fail "processes outlived the refused release:" "$left"
  git -C "$clone" reset -q --hard "$commit" && git -C "$clone" tag -d "v$version" >/dev/null 2>&1
  chmod 600 "$keys/authenticode.key"
  chmod go-w "$keys/gnupg/pubring.kbx"
  rm -rf "$refused"
done
check_case="a full temporary folder"
# A file system of its own, 512 KiB, where the copy of the sources cannot fit; in a mount
# namespace of its own, so that it goes when the release ends, whatever happens.
git -C "$clone" tag -f "v$version" >/dev/null
mkdir "$tmp/full"
full_out="$tmp/full-out"
(cd "$clone" && TAVREL_RELEASE_TEST_MARK="$mark" unshare -m sh -c 'full="$1" && shift &&
  mount -t tmpfs -o size=512k tmpfs "$full" && TMPDIR="$full" "$@"; status=$?
  echo "left: $(ls -A "$full")"; exit $status' sh "$tmp/full" "$release" --settings "$good" \
  --out "$full_out") >"$tmp/full.log" 2>&1
status=$?
said="$(grep -v '^left: ' "$tmp/full.log")"
if [ "$status" -ne 0 ] && [ "$(wc -l <<<"$said")" -eq 1 ] &&
  grep -qx "release: the temporary folder $tmp/full is full .*" <<<"$said" &&
  grep -qx 'left: ' "$tmp/full.log" && [ ! -e "$full_out" ]; then
  ok "$said"
else
  fail "the release on a full temporary folder (status $status) said more or other than one line, or left something:"
  head -n 20 "$tmp/full.log" | indent
fi
git -C "$clone" tag -d "v$version" >/dev/null 2>&1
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
