# What the release tests share: the tree to release, a reader's check, what a release left running.
# shellcheck shell=bash
# Source it after tests/support/checks.sh.

# clone_tree SOURCE_DIR CLONE: a clone at the checkout's files as they are now (a commit of any
# uncommitted change to them, which git stash create makes without touching the checkout); sets
# commit and version.
# shellcheck disable=SC2034 # for the caller
clone_tree() {
  commit="$(git -C "$1" stash create)"
  commit="${commit:-$(git -C "$1" rev-parse HEAD)}"
  git clone -q --shared --no-checkout "$1" "$2" &&
    git -C "$2" checkout -q --detach "$commit" || die "cannot clone $1"
  version="$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\) .*/\1/p' "$2/CMakeLists.txt")"
}

# verify_sums FOLDER GNUPG_HOME LOG: what a reader checks. SHA256SUMS lists every file of the
# release but itself and its signature, and nothing else; sha256sum -c accepts the files and gpg
# the signature, with the release's own key alone. Whatever fails is in LOG ("UNLISTED: FILE",
# "LISTED, MISSING: FILE", sha256sum's FAILED, gpg's BAD signature).
verify_sums() {
  local folder="$1" home="$2" log="$3" listed present
  : >"$log"
  listed="$(sed -E 's/^[0-9a-f]{64} [ *]//' "$folder/SHA256SUMS" | LC_ALL=C sort)"
  present="$(cd "$folder" && find . ! -type d ! -path ./SHA256SUMS ! -path ./SHA256SUMS.asc \
    -printf '%P\n' | LC_ALL=C sort)"
  comm -13 <(echo "$listed") <(echo "$present") | sed 's/^/UNLISTED: /' >>"$log"
  comm -23 <(echo "$listed") <(echo "$present") | sed 's/^/LISTED, MISSING: /' >>"$log"
  [ ! -s "$log" ] || return 1
  (cd "$folder" && sha256sum --quiet -c SHA256SUMS) >>"$log" 2>&1 || return 1
  gpg --homedir "$home" --batch --no-default-keyring --keyring "$folder/tavrel-archive-keyring.gpg" \
    --verify "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS" >>"$log" 2>&1
}

# marked_processes MARK: the processes whose environment holds TAVREL_RELEASE_TEST_MARK=MARK,
# which every program a release starts inherits (gpg-agent too, however it detaches).
marked_processes() {
  local environ pid
  grep -lzxF "TAVREL_RELEASE_TEST_MARK=$1" /proc/[0-9]*/environ 2>/dev/null |
    while IFS= read -r environ; do
      pid="${environ#/proc/}" && pid="${pid%/environ}"
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
  return 0
}

# none_left MARK: waits (30 s at most) until no process carries MARK; what is left, if any, is
# reported, stopped by process id, and the answer is no.
none_left() {
  local left deadline=$((SECONDS + 30))
  while left="$(marked_processes "$1")" && [ -n "$left" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  [ -z "$left" ] && return 0
  echo "$left"
  # shellcheck disable=SC2046 # one process id a word
  kill $(cut -d' ' -f1 <<<"$left") 2>/dev/null
  return 1
}

# (These need source_dir, the checkout.)
# start_authority MODE KEYS LOG: a time-stamp authority (tsa_server.py MODE: stamps, error or
# garbage) with the test keys' certificate, on 127.0.0.1; sets authority_url. stop_authorities
# stops each one this test started, by its process id.
authorities=()
start_authority() {
  local port_file deadline
  port_file="$(mktemp -u "$2/tsa-port.XXXXXX")"
  "$source_dir/tests/package/tsa_server.py" "$1" "$port_file" "$2/tsa.cnf" "$2/tsa.pass" \
    </dev/null >>"$3" 2>&1 &
  authorities+=($!)
  deadline=$((SECONDS + 20))
  while [ ! -s "$port_file" ] && kill -0 "$!" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  [ -s "$port_file" ] || die "the test time-stamp authority did not start:$(indent <"$3")"
  authority_url="http://127.0.0.1:$(cat "$port_file")"
  rm -f "$port_file"
}
stop_authorities() {
  local pid deadline
  for pid in "${authorities[@]}"; do
    kill "$pid" 2>/dev/null || continue
    # A test under the idle scheduling policy may wait a while for the processor to end it.
    deadline=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  authorities=()
}
# unused_port: a port on 127.0.0.1 where nothing listens: an authority that is down.
unused_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# verify_authenticode PROGRAM CA LOG [UNIX_TIME]: osslsigncode accepts PROGRAM's signature and its
# time stamp against CA (now, or at UNIX_TIME); its report in LOG.
verify_authenticode() {
  local time=()
  [ -z "${4:-}" ] || time=(-time "$4")
  osslsigncode verify -CAfile "$2" -TSA-CAfile "$2" "${time[@]}" -in "$1" >"$3" 2>&1 &&
    grep -qx 'Timestamp Server Signature verification: ok' "$3"
}
