#!/usr/bin/env bash
# The release as its readers check it. Makes two releases of the same commit in two folders, with
# other times, time zones and folder depths: one with throwaway keys (--test-keys), one with keys
# from a settings file while shims record the command line and environment of every signing tool.
# First test_release_faults.sh checks, in seconds, what the release refuses and how it fails and
# stops. Then checks that
#   - both give the same files but for the signatures and what holds them: the same unsigned
#     builds of the Linux program, its modules and both Windows programs, the same .deb, sources
#     and repository index, and each signed program without its signature is its unsigned build;
#   - no password or passphrase shows in a signing tool's arguments or environment, in the
#     release's output or in the release;
#   - SHA256SUMS lists every file but itself and its signature; sha256sum -c and gpg --verify
#     accept the release and refuse a changed or an added file;
#   - apt, in a configuration and a root of its own, installs the package from the release's
#     repository with the release's key, refuses a repository whose InRelease or package was
#     changed, and upgrades cleanly to the next version (a third release, of the package alone).
#   - the release signed on a SoftHSM token with time stamps verifies with osslsigncode now and
#     after its certificate expired.
# Usage: test_release.sh FOLDER
# Leaves the test-key release in FOLDER/test-keys/<version>-TEST and the release signed on the
# token, time-stamped, in FOLDER/settings/<version>, for test_release_windows.sh.
set -uo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 FOLDER (an existing folder for the releases)" >&2
  exit 2
fi
keep="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"
source "$source_dir/tests/package/release_support.sh"

echo "the release's refusals, failures and stops, with a stand-in build"
"$source_dir/tests/package/test_release_faults.sh" || failures=$((failures + 1))

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-release-test.XXXXXX")" || exit 1
chmod 700 "$tmp"
trap 'stop_authorities; gpgconf --homedir "$tmp/keys/gnupg" --kill gpg-agent 2>/dev/null; rm -rf "$tmp"' EXIT

export GIT_AUTHOR_NAME="Tavrel test" GIT_AUTHOR_EMAIL=test@tavrel.invalid
export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"

# --- The tree to release.
clone="$tmp/clone"
clone_tree "$source_dir" "$clone"
release=("$clone/scripts/release")

"${release[@]}" --make-test-keys "$tmp/keys" || die "cannot make the test keys"
# The second release takes the code-signing key from a SoftHSM token, with time stamps from a
# test authority on 127.0.0.1 (the PEM pair and PKCS#12 are test_release_faults.sh's), and signs
# with the OpenPGP home that holds the signing subkey alone.
export SOFTHSM2_CONF="$tmp/keys/softhsm2.conf"
start_authority stamps "$tmp/keys" "$tmp/tsa.log"
token_settings="$tmp/settings"
{ cat "$tmp/keys/settings-token" && echo "timestamp_url = $authority_url"; } >"$token_settings"
declare -A secrets=(
  ["the code-signing key's password"]="$(cat "$tmp/keys/authenticode.pass")"
  ["the token's PIN"]="$(cat "$tmp/keys/token.pass")"
  ["the OpenPGP key's passphrase"]="$(cat "$tmp/keys/openpgp.pass")"
)

# run_release LOG ARGUMENT...: the release in the clone, its output in LOG.
run_release() {
  local log="$1"
  shift
  (cd "$clone" && "${release[@]}" "$@") >"$log" 2>&1
}

# --- Two releases of the same commit

# Shims before the signing tools on the PATH, each recording its arguments and environment.
mkdir "$tmp/shims" "$tmp/shim-records"
for tool in osslsigncode gpg gpgv openssl; do
  real="$(command -v "$tool")" || die "$tool is not installed"
  cat >"$tmp/shims/$tool" <<EOF
#!/bin/sh
record="\$(mktemp "$tmp/shim-records/$tool.XXXXXX")"
{ printf '%s\n' "$tool" "\$@"; echo "-- environment"; env; } >"\$record"
exec "$real" "\$@"
EOF
  chmod +x "$tmp/shims/$tool"
done

test_release="$keep/test-keys/$version-TEST"
keys_release="$keep/settings/$version"
echo "building the release with test keys"
mkdir -p "$tmp/a"
if ! TMPDIR="$tmp/a" TZ=UTC run_release "$tmp/test-keys.log" --test-keys --out "$keep/test-keys" \
  --keep-builds "$tmp/builds-a"; then
  fail "release --test-keys:"
  tail -n 40 "$tmp/test-keys.log" | indent
  finish
fi
ok "release --test-keys wrote $test_release"
grep -q '^\*\*\* TEST RELEASE' "$tmp/test-keys.log" && [ -f "$test_release/THIS-IS-A-TEST-RELEASE.txt" ] &&
  grep -q '^Origin: Tavrel TEST' "$test_release/apt/dists/stable/Release" &&
  grep -q ' THIS-IS-A-TEST-RELEASE.txt$' "$test_release/SHA256SUMS" ||
  fail "the test-key release is not marked as a TEST release in its output, folder and file lists"

echo "building the release with the keys of a settings file"
git -C "$clone" tag "v$version"
mkdir -p "$tmp/another-folder/deeper"
if ! PATH="$tmp/shims:$PATH" TMPDIR="$tmp/another-folder/deeper" TZ=Pacific/Kiritimati \
  run_release "$tmp/settings.log" --settings "$token_settings" --out "$keep/settings" \
  --keep-builds "$tmp/builds-b"; then
  fail "release --settings:"
  tail -n 40 "$tmp/settings.log" | indent
  finish
fi
ok "release --settings wrote $keys_release"

# same FILE_A FILE_B LABEL: the two files are the same, or diffoscope shows how they differ.
same() {
  if cmp -s "$1" "$2"; then
    ok "$3 is the same in both releases ($(stat -c %s "$1") bytes)"
  else
    fail "$3 differs between the two releases:"
    diffoscope --no-progress --text - "$1" "$2" 2>&1 | head -n 150 | indent
  fi
}

check_case="same commit, same files"
# The signatures differ, and what lists them: the signed programs, the keys, SHA256SUMS and its
# signature, InRelease and Release.gpg; Release differs in the test release's Origin and Label.
holders='^(Tavrel\.exe|Tavrel-64bit\.exe|tavrel-archive-keyring\.gpg|SHA256SUMS|SHA256SUMS\.asc'
holders+='|apt/dists/stable/(InRelease|Release\.gpg|Release))$'
test_only='^(THIS-IS-A-TEST-RELEASE\.txt|TEST-certificate-authority\.pem)$'
list_a="$(cd "$test_release" && find . -type f -printf '%P\n' | grep -Ev "$test_only" | sort)"
list_b="$(cd "$keys_release" && find . -type f -printf '%P\n' | sort)"
if [ "$list_a" = "$list_b" ]; then
  ok "both releases hold the same $(wc -l <<<"$list_a") files"
else
  fail "the releases hold other files (< test keys, > settings):"
  diff <(echo "$list_a") <(echo "$list_b") | grep '^[<>]' | indent
fi
while IFS= read -r file; do
  [[ "$file" =~ $holders ]] || same "$test_release/$file" "$keys_release/$file" "$file"
done <<<"$list_a"
for folder in "$test_release" "$keys_release"; do
  grep -Ev '^(Origin|Label): ' "$folder/apt/dists/stable/Release" >"$tmp/Release.$(basename "$folder")"
done
same "$tmp/Release.$(basename "$test_release")" "$tmp/Release.$(basename "$keys_release")" \
  "apt/dists/stable/Release but Origin and Label"
# The builds themselves, the Linux program and modules with their debugging information too.
builds="$(cd "$tmp/builds-a" && find . -type f -printf '%P\n' | sort)"
[ "$(wc -l <<<"$builds")" -eq 5 ] || fail "the release kept $(wc -l <<<"$builds") builds, not 5:" $builds
for file in $builds; do
  same "$tmp/builds-a/$file" "$tmp/builds-b/$file" "the unsigned build $file"
done
for row in "Tavrel.exe win32/Tavrel.exe" "Tavrel-64bit.exe win64/Tavrel.exe"; do
  read -r signed unsigned <<<"$row"
  for folder in "$test_release" "$keys_release"; do
    if osslsigncode remove-signature -in "$folder/$signed" -out "$tmp/removed.exe" >/dev/null 2>&1 &&
      cmp -s "$tmp/removed.exe" "$tmp/builds-a/$unsigned"; then
      ok "$folder/$signed without its signature is the unsigned build $unsigned"
    else
      fail "$folder/$signed without its signature is not the unsigned build $unsigned"
    fi
    rm -f "$tmp/removed.exe"
  done
done

check_case="authority"
# The signature's authority, which Wine does not check. Each row: the authority | whether
# osslsigncode verify accepts each signed program against it.
openssl req -x509 -newkey rsa:2048 -noenc -days 1 -subj "/CN=Another authority" \
  -keyout "$tmp/other.key" -out "$tmp/other.pem" >/dev/null 2>&1 || die "cannot make an authority"
authorities=(
  "$test_release/TEST-certificate-authority.pem|accepted"
  "$tmp/other.pem|refused"
)
for row in "${authorities[@]}"; do
  IFS='|' read -r authority want <<<"$row"
  for program in Tavrel.exe Tavrel-64bit.exe; do
    if osslsigncode verify -CAfile "$authority" -in "$test_release/$program" >"$tmp/verify.log" 2>&1
    then
      got=accepted
    else
      got=refused
    fi
    if [ "$got" = "$want" ]; then
      ok "osslsigncode verify $program against $(basename "$authority"): $got"
    else
      fail "osslsigncode verify $program against $(basename "$authority"): $got, want $want:"
      tail -n 15 "$tmp/verify.log" | indent
    fi
  done
done

# The settings release's programs: signed on the token and time-stamped, they verify now and
# after the token's certificate (valid for two days) has expired.
later=$(($(date +%s) + 5 * 86400))
for program in Tavrel.exe Tavrel-64bit.exe; do
  if verify_authenticode "$keys_release/$program" "$tmp/keys/ca.pem" "$tmp/verify.log" &&
    verify_authenticode "$keys_release/$program" "$tmp/keys/ca.pem" "$tmp/verify.log" "$later"; then
    ok "$keys_release/$program, signed on the token, verifies with its time stamp now and after its certificate expired"
  else
    fail "$keys_release/$program does not verify with its time stamp, now or after its certificate expired:"
    grep -iE 'verif|error|fail' "$tmp/verify.log" | indent
  fi
done

check_case="secrets"
records=("$tmp"/shim-records/*)
for tool in osslsigncode gpg; do
  [ -n "$(grep -lx "$tool" "${records[@]}" 2>/dev/null)" ] || fail "the shims saw no $tool"
done
grep -qx -- -readpass "${records[@]}" || fail "osslsigncode was given no password file"
grep -qx -- --passphrase-file "${records[@]}" || fail "gpg was given no passphrase file"
for name in "${!secrets[@]}"; do
  secret="${secrets[$name]}"
  [ -n "$secret" ] || die "$name is empty"
  found="$(grep -rlF -- "$secret" "$tmp/shim-records" "$tmp/settings.log" "$keep/settings" \
    "$tmp/builds-b")"
  if [ -z "$found" ]; then
    ok "$name is in no tool's arguments or environment, no output, no file of the release"
  else
    fail "$name shows in:" $found
  fi
done
echo "(the shims recorded ${#records[@]} runs of the signing tools)"

# --- What a reader checks: the checksums and their signature.
check_case="checksums"
reader="$tmp/reader"
mkdir -m 700 "$reader"
for folder in "$test_release" "$keys_release"; do
  if verify_sums "$folder" "$reader" "$tmp/verify.log"; then
    ok "SHA256SUMS lists every file of $folder; sha256sum -c and gpg --verify accept it"
  else
    fail "$folder does not verify:"
    indent <"$tmp/verify.log"
  fi
done
# Each row: what is changed | the file | the offset of the byte changed, or "added" for a file
# put beside the others | whether SHA256SUMS is made to match the changed file (as whoever
# changed it would).
changes=(
  "the Windows program changed|Tavrel.exe|4096|no"
  "the 64-bit Windows program changed|Tavrel-64bit.exe|4096|no"
  "a program added|Tavrel-setup.exe|added|no"
  "the sources changed|tavrel-$version.tar.gz|100|no"
  "the package and its checksum changed|tavrel_${version}_$(dpkg --print-architecture).deb|2000|yes"
)
for row in "${changes[@]}"; do
  IFS='|' read -r what file where relist <<<"$row"
  rm -rf "$tmp/changed" && cp -a "$keys_release" "$tmp/changed"
  if [ "$where" = added ]; then
    cp "$tmp/changed/Tavrel.exe" "$tmp/changed/$file"
  else
    change_byte "$tmp/changed/$file" "$where"
  fi
  if [ "$relist" = yes ]; then
    sum="$(cd "$tmp/changed" && sha256sum "$file")"
    awk -v file="$file" -v sum="$sum" '$2 == file { $0 = sum } { print }' \
      "$keys_release/SHA256SUMS" >"$tmp/changed/SHA256SUMS"
  fi
  if verify_sums "$tmp/changed" "$reader" "$tmp/verify.log"; then
    fail "the release verifies with $what"
  else
    ok "refused, $what: $(grep -m1 -E 'FAILED|BAD signature|UNLISTED' "$tmp/verify.log")"
  fi
done

# --- apt, with a configuration and a root of its own.
check_case="apt"
arch="$(dpkg --print-architecture)"
served="$tmp/served"  # where the repository is "published"
# apt_world NAME: a new apt configuration and root; sets apt_args. The root's dpkg database holds
# the machine's installed packages (with empty file lists, which the test does not need), so that
# the package's dependencies count as present and no maintainer script of theirs runs.
apt_world() {
  local world="$tmp/apt-$1"
  rm -rf "$world" && mkdir -p "$world"/{state/lists,cache/archives}/partial "$world/log" \
    "$world"/etc/{apt.conf.d,preferences.d,trusted.gpg.d} "$world"/root/var/lib/dpkg/{info,updates}
  echo "deb [arch=$arch signed-by=$served/../tavrel-archive-keyring.gpg] file:$served stable main" \
    >"$world/etc/sources.list"
  cp /var/lib/dpkg/status "$world/root/var/lib/dpkg/status"
  (cd "$world/root/var/lib/dpkg/info" && dpkg-query -W -f '${binary:Package}.list\n' |
    xargs -d '\n' touch)
  # Read before the machine's own configuration, which it then replaces.
  cat >"$world/apt.conf" <<EOF
Dir::Etc "$world/etc";
Dir::Etc::main "/dev/null";
Dir::Etc::parts "$world/etc/apt.conf.d";
Dir::Etc::sourcelist "$world/etc/sources.list";
Dir::Etc::sourceparts "-";
Dir::Etc::preferences "/dev/null";
Dir::Etc::preferencesparts "$world/etc/preferences.d";
Dir::Etc::trusted "/dev/null";
Dir::Etc::trustedparts "$world/etc/trusted.gpg.d";
Dir::State "$world/state";
Dir::State::status "$world/root/var/lib/dpkg/status";
Dir::Cache "$world/cache";
Dir::Log "$world/log";
APT::Sandbox::User "root";
DPkg::Options { "--root=$world/root"; "--force-not-root"; "--log=$world/log/dpkg.log"; };
DPkg::Lock::Timeout "0";
EOF
  apt_world_dir="$world"
  apt_root="$world/root"
}
apt_run() { APT_CONFIG="$apt_world_dir/apt.conf" DEBIAN_FRONTEND=noninteractive apt-get -q -y "$@"; }
installed() {
  dpkg-query --admindir="$apt_root/var/lib/dpkg" -W -f '${Status} ${Version}' tavrel 2>/dev/null
}
# publish FOLDER: the served repository and its key are FOLDER's.
publish() {
  rm -rf "$served" "$tmp/tavrel-archive-keyring.gpg"
  cp -a "$1/apt" "$served"
  cp "$1/tavrel-archive-keyring.gpg" "$tmp/"
}

# Each row: what is changed in the published repository | what apt must do | the file | where.
# The last row installs the version that the next one upgrades.
apt_cases=(
  "InRelease|refuse update|apt/dists/stable/InRelease|sha256"
  "the package|refuse install|apt/pool/main/t/tavrel/tavrel_${version}_${arch}.deb|2000"
  "nothing|install|-|-"
)
for row in "${apt_cases[@]}"; do
  IFS='|' read -r what expect file where <<<"$row"
  check_case="apt, $what changed"
  rm -rf "$tmp/changed" && cp -a "$keys_release" "$tmp/changed"
  case "$where" in
    -) ;;
    # The first digit of the first SHA-256 sum the signed text lists.
    sha256)
      sed -i '/^SHA256:$/{n;s/^ [0-9a-e]/ f/;t;s/^ f/ 0/}' "$tmp/changed/$file"
      cmp -s "$tmp/changed/$file" "$keys_release/$file" && die "the change to $file changed nothing"
      ;;
    *) change_byte "$tmp/changed/$file" "$where" ;;
  esac
  publish "$tmp/changed"
  apt_world "$(tr ' ' - <<<"$what")"
  apt_run update >"$tmp/apt.log" 2>&1
  update_status=$?
  if [ "$expect" = "refuse update" ]; then
    if [ "$update_status" -ne 0 ] && ! apt_run install tavrel >>"$tmp/apt.log" 2>&1 &&
      [ -z "$(installed)" ]; then
      ok "apt-get update refuses it: $(grep -m1 -E '^(E|W): ' "$tmp/apt.log")"
    else
      fail "apt-get update took it (status $update_status):"
      indent <"$tmp/apt.log"
    fi
    continue
  fi
  [ "$update_status" -eq 0 ] || { fail "apt-get update:"; indent <"$tmp/apt.log"; continue; }
  apt_run install tavrel >>"$tmp/apt.log" 2>&1
  install_status=$?
  if [ "$expect" = "refuse install" ]; then
    if [ "$install_status" -ne 0 ] && [ -z "$(installed)" ]; then
      ok "apt-get install refuses it: $(grep -m1 -E '^(E|W): ' "$tmp/apt.log")"
    else
      fail "apt-get install took it (status $install_status):"
      indent <"$tmp/apt.log"
    fi
  elif [ "$install_status" -eq 0 ] && [ "$(installed)" = "install ok installed $version" ]; then
    ok "apt-get install tavrel: $version"
  else
    fail "apt-get install tavrel (status $install_status, '$(installed)'):"
    indent <"$tmp/apt.log"
  fi
done

# --- The next version upgrades the one installed above: a release of the package alone, of a
# commit that raises the version, with the same keys.
check_case="apt, upgrade"
next="${version%.*}.$((${version##*.} + 1))"
sed -i "s/^project(Tavrel VERSION $version /project(Tavrel VERSION $next /" "$clone/CMakeLists.txt"
sed -i "s/ ${version//./,}\$/ ${next//./,}/" "$clone/resources/version.rc.in"
sed -i "s/ version=\"$version\"/ version=\"$next\"/" "$clone/resources/tavrel.manifest"
{
  sed -n 1p "$clone/resources/changelog.in"
  printf 'tavrel (%s) unstable; urgency=medium\n\n  * A new version.\n\n' "$next"
  printf ' -- @TAVREL_PACKAGE_MAINTAINER@  %s\n\n' "$(LC_ALL=C date -u -R)"
  sed 1d "$clone/resources/changelog.in"
} >"$tmp/changelog" && mv "$tmp/changelog" "$clone/resources/changelog.in"
git -C "$clone" commit -q -am "Version $next" && git -C "$clone" tag "v$next" ||
  die "cannot commit version $next"
echo "building the package of version $next"
if ! run_release "$tmp/next.log" --settings "$token_settings" --deb-only --out "$tmp/next"; then
  fail "release --deb-only of $next:"
  tail -n 40 "$tmp/next.log" | indent
  finish
fi
publish "$tmp/next/$next"
# package_files DEB: the files and links the package installs, as absolute paths.
package_files() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print substr($6, 2) }' | sort; }
old_files="$(package_files "$keys_release/tavrel_${version}_${arch}.deb")"
if apt_run update >"$tmp/apt.log" 2>&1 && apt_run install tavrel >>"$tmp/apt.log" 2>&1 &&
  [ "$(installed)" = "install ok installed $next" ]; then
  ok "apt-get install tavrel upgrades $version to $next"
else
  fail "the upgrade to $next ('$(installed)'):"
  indent <"$tmp/apt.log"
fi
new_files="$(package_files "$tmp/next/$next/tavrel_${next}_${arch}.deb")"
on_disk="$(cd "$apt_root" && find usr etc opt -type f -o -type l 2>/dev/null | sed 's|^|/|' | sort)"
verify="$(dpkg --root="$apt_root" --verify tavrel 2>&1)"
if [ "$on_disk" = "$new_files" ] && [ -z "$verify" ]; then
  ok "the root holds exactly the $(wc -l <<<"$new_files") files of $next, each as packaged"
else
  fail "the root's files differ from $next's (< package, > root), or dpkg --verify complains:"
  { diff <(echo "$new_files") <(echo "$on_disk"); echo "$verify"; } | indent
fi
for name in bin/tavrel tavrel-window.so tavrel-print.so es.tavrel.Tavrel.desktop man1/tavrel.1.gz; do
  path="$(grep -m 1 "/$name\$" <<<"$old_files")"
  if [ -z "$path" ]; then
    fail "$version's package has no .../$name"
  elif [ -f "$apt_root$path" ]; then
    ok "$path is in place"
  else
    fail "$path is missing after the upgrade"
  fi
done
shown="$("$apt_root/usr/bin/tavrel" --version 2>&1)"
if [ "$shown" = "Tavrel $next" ] && zcat "$apt_root/usr/share/man/man1/tavrel.1.gz" | matches -F "$next"; then
  ok "the program and its manual page are $next's"
else
  fail "after the upgrade the program says '$shown', or the manual page is not $next's"
fi

finish
