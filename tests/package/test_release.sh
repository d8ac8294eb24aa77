#!/usr/bin/env bash
# The release as its readers check it. Makes two releases of the same commit in two folders, with
# other times, time zones and folder depths: one with throwaway keys (--test-keys), one with keys
# from a settings file while shims record the command line and environment of every signing tool.
# Checks that
#   - the release refuses a tree with changes, a commit without its tag, a missing or unsafe key;
#   - both give the same files but for the signatures and what holds them: the same unsigned
#     builds of the Linux program, its modules and both Windows programs, the same .deb, sources
#     and repository index, and each signed program without its signature is its unsigned build;
#   - no password or passphrase shows in a signing tool's arguments or environment, in the
#     release's output or in the release;
#   - sha256sum -c and gpg --verify accept the release and refuse a changed file;
#   - apt, in a configuration and a root of its own, installs the package from the release's
#     repository with the release's key, refuses a repository whose InRelease or package was
#     changed, and upgrades cleanly to the next version (a third release, of the package alone).
# Usage: test_release.sh FOLDER
# Leaves the test-key release in FOLDER/test-keys/<version>-TEST, for test_release_windows.sh.
set -uo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 FOLDER (an existing folder for the releases)" >&2
  exit 2
fi
keep="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-release-test.XXXXXX")" || exit 1
chmod 700 "$tmp"
trap 'gpgconf --homedir "$tmp/keys/gnupg" --kill gpg-agent 2>/dev/null; rm -rf "$tmp"' EXIT

export GIT_AUTHOR_NAME="Tavrel test" GIT_AUTHOR_EMAIL=test@tavrel.invalid
export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"

# --- The tree to release: a clone at the checkout's files as they are now (a commit of any
# uncommitted change to them, which git stash create makes without touching the checkout).
commit="$(git -C "$source_dir" stash create)"
commit="${commit:-$(git -C "$source_dir" rev-parse HEAD)}"
clone="$tmp/clone"
git clone -q --shared --no-checkout "$source_dir" "$clone" &&
  git -C "$clone" checkout -q --detach "$commit" || die "cannot clone $source_dir"
version="$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\) .*/\1/p' "$clone/CMakeLists.txt")"
release=("$clone/scripts/release")

"${release[@]}" --make-test-keys "$tmp/keys" || die "cannot make the test keys"
# The second release takes the code-signing key as PKCS#12 rather than the PEM pair.
pkcs12_settings="$tmp/settings"
{
  grep -v '^authenticode_\(cert\|key\) ' "$tmp/keys/settings"
  echo "authenticode_pkcs12 = $tmp/keys/authenticode.p12"
} >"$pkcs12_settings"
declare -A secrets=(
  ["the code-signing key's password"]="$(cat "$tmp/keys/authenticode.pass")"
  ["the OpenPGP key's passphrase"]="$(cat "$tmp/keys/openpgp.pass")"
)

# run_release LOG ARGUMENT...: the release in the clone, its output in LOG.
run_release() {
  local log="$1"
  shift
  (cd "$clone" && "${release[@]}" "$@") >"$log" 2>&1
}

# --- Refusals, before anything is built. Each row: what is wrong | what the message says | how
# to set it up (a command run in the clone) | the release's arguments.
good="$pkcs12_settings" bad="$tmp/bad-settings"
refusals=(
  "a changed file|the tree has changes|echo >>README.md|--test-keys"
  "no release tag|no release tag v$version|:|--settings $good"
  "no OpenPGP key|names no openpgp_key|grep -v ^openpgp_key $good >$bad|--settings $bad"
  "no code-signing key|names no code-signing key|grep -v ^authenticode_pk $good >$bad|--settings $bad"
  "a key others can read|may be read by others|chmod g+r $tmp/keys/authenticode.p12|--settings $good"
  "two versions|gives the version '9.9.9.9'|sed -i 's/^FILEVERSION .*/FILEVERSION 9,9,9,9/' \
resources/version.rc.in && git commit -qam v|--test-keys"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r what message setup arguments <<<"$row"
  check_case="refused: $what"
  # Tags from here on; the row without one checks that the tag is needed.
  [ "$what" = "no release tag" ] || git -C "$clone" tag -f "v$version" >/dev/null
  (cd "$clone" && eval "$setup") || die "cannot set up: $setup"
  # shellcheck disable=SC2086 # the arguments are the row's words
  if run_release "$tmp/refused.log" $arguments --out "$tmp/refused"; then
    fail "the release went ahead"
  elif ! grep -qF -- "$message" "$tmp/refused.log"; then
    fail "the release stopped without saying '$message':"
    indent <"$tmp/refused.log"
  elif [ -e "$tmp/refused" ] && [ -n "$(ls -A "$tmp/refused")" ]; then
    fail "the refused release left files in $tmp/refused"
  else
    ok "$(tail -n 1 "$tmp/refused.log")"
  fi
  git -C "$clone" reset -q --hard "$commit" && git -C "$clone" tag -d "v$version" >/dev/null 2>&1
  chmod 600 "$tmp/keys/authenticode.p12"
done
check_case=""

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
  run_release "$tmp/settings.log" --settings "$pkcs12_settings" --out "$keep/settings" \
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
# verifies FOLDER: sha256sum -c and gpg --verify with the release's key alone.
verify_sums() {
  (cd "$1" && sha256sum --quiet -c SHA256SUMS) >"$tmp/verify.log" 2>&1 || return 1
  gpg --homedir "$reader" --batch --no-default-keyring --keyring "$1/tavrel-archive-keyring.gpg" \
    --verify "$1/SHA256SUMS.asc" "$1/SHA256SUMS" >>"$tmp/verify.log" 2>&1
}
for folder in "$test_release" "$keys_release"; do
  if verify_sums "$folder"; then
    ok "sha256sum -c and gpg --verify accept $folder"
  else
    fail "$folder does not verify:"
    indent <"$tmp/verify.log"
  fi
done
# Each row: what is changed | the file | the offset of the byte changed | whether SHA256SUMS is
# made to match the changed file (as whoever changed it would).
changes=(
  "the Windows program|Tavrel.exe|4096|no"
  "the sources|tavrel-$version.tar.gz|100|no"
  "the package and its checksum|tavrel_${version}_$(dpkg --print-architecture).deb|2000|yes"
)
for row in "${changes[@]}"; do
  IFS='|' read -r what file where relist <<<"$row"
  rm -rf "$tmp/changed" && cp -a "$keys_release" "$tmp/changed"
  change_byte "$tmp/changed/$file" "$where"
  if [ "$relist" = yes ]; then
    sum="$(cd "$tmp/changed" && sha256sum "$file")"
    awk -v file="$file" -v sum="$sum" '$2 == file { $0 = sum } { print }' \
      "$keys_release/SHA256SUMS" >"$tmp/changed/SHA256SUMS"
  fi
  if verify_sums "$tmp/changed"; then
    fail "the release verifies with $what changed"
  else
    ok "refused with $what changed: $(grep -m1 -E 'FAILED|BAD signature' "$tmp/verify.log")"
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
if ! run_release "$tmp/next.log" --settings "$pkcs12_settings" --deb-only --out "$tmp/next"; then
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
if [ "$shown" = "Tavrel $next" ] && zcat "$apt_root/usr/share/man/man1/tavrel.1.gz" | grep -qF "$next"; then
  ok "the program and its manual page are $next's"
else
  fail "after the upgrade the program says '$shown', or the manual page is not $next's"
fi

finish
