#!/usr/bin/env bash
# Prints through the print probe to the harness's CUPS queue and checks what the queue received.
#
# Usage: test_printer.sh CASE PROBE-COMMAND [ARGS...]
#   report [DPI]          one job: the four lines, measured on the page (queue at DPI, default 300)
#   two_jobs              two jobs give two separate one-page outputs
#   failure_midway        an error while drawing leaves no job behind
#   no_default            no default printer: the exact message, no job
#   rejecting_queue       a queue refusing jobs: the exact message, no job
#   rejected_at_end       the queue starts refusing while the page is drawn: the exact message
#                         when the job ends, no job
#   stopped_queue_waits   a stopped queue takes the whole job, which prints once restarted
#   servers               a print server that cannot be reached (closed port, by CUPS_SERVER and by
#                         client.conf; missing socket; unknown name), does not answer (silent,
#                         slow in its status or its headers, or silent once the program's first
#                         request is answered) or answers with something else
#                         (random bytes, not HTTP, a web page): the exact message naming the
#                         server, within 15 s, no job
#   unconfirmed           the scheduler takes the page but its answer is held back: the message
#                         says the page was sent and not confirmed, within 15 s; the page prints
#   endless               a server that passes the first connections through to the scheduler
#                         and answers on a later one (the program's own or Qt's) with an answer
#                         that never ends: the "not a print server" message within 15 s, and
#                         the probe's peak resident size at most 16 MB above a silent server's
# Needs the harness's cupsd running (TAVREL_CUPS_DIR) and pdftotext/pdfinfo.
set -euo pipefail

case_name="$1"
shift
case_arg=""
if [ "$case_name" = report ] && [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  case_arg="$1"
  shift
fi
probe=("$@")

source "$(dirname "${BASH_SOURCE[0]}")/../support/cups-client.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
check_case="$case_name"

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

# Runs the probe with ARGS, in the environment probe_env adds (VAR=VALUE, or -u VAR); sets
# probe_out (its stdout) and probe_rc. A probe that hangs is stopped after two minutes.
probe_env=()
run_probe() {
  set +e
  probe_out="$(env "${probe_env[@]}" timeout 120 "${probe[@]}" "$@" 2>"$work/probe.err")"
  probe_rc=$?
  set -e
  # A Windows program's text output ends its lines with CR LF.
  probe_out="${probe_out//$'\r'/}"
  echo "probe said: $probe_out (exit $probe_rc)"
}

expect_probe_ok() {
  [ "$probe_rc" -eq 0 ] || { cat "$work/probe.err" >&2; die "the probe failed: $probe_out"; }
}

# expect_probe_error LINUX-MESSAGE WINDOWS-MESSAGE: the probe failed with exactly the message of
# the program under test. (Before, any message naming the queue passed, a wrong one too: seen
# failing with the two cases' messages swapped.)
expect_probe_error() {
  local want="$1"
  [[ "${probe[0]}" == *wine-run.sh ]] && want="$2"
  [ "$probe_rc" -ne 0 ] || die "the probe succeeded; expected the error '$want'"
  [ "$probe_out" = "$want" ] || die "the message is '$probe_out', not '$want'"
}

job_ids() { h jobs | cut -d' ' -f1; }

expect_jobs() {
  local want="$1"
  local got
  got="$(h jobs | tr '\n' ';')"
  [ "$got" = "$want" ] || die "jobs: expected '$want', found '$got'"
}

expect_nothing_queued() {
  h wait-idle 60
  expect_jobs ""
  [ -z "$(h job-files)" ] || die "a job file was left: $(h job-files)"
  [ -z "$(h outputs)" ] || die "a page was printed: $(h outputs)"
}

expected_lines() {
  cat <<'TEXT'
Computer Name: PROBE-PC
Company Name: Cañon € Ltd
OS Name: Microsoft Windows XP
Finger Print: 0A1B2C
TEXT
}

# Checks one job's page: one page; the four lines in order; each line's top-left corner at
# (200, 200 * n) device pixels from the printable area's top-left corner at the queue's
# resolution; a fixed-pitch face 8 points high (every character cell 0.6 * 8 points wide), so
# the values after the 15-character captions start in one column.
check_page() {
  local job="$1"
  local doc
  doc="$(h document "$job")"
  [ -s "$doc" ] || die "job $job has no document to measure"
  local pages
  pages="$(pdfinfo "$doc" | sed -n 's/^Pages: *//p')"
  [ "$pages" = 1 ] || die "job $job has $pages pages, not 1"
  local output
  output="$(h output "$job")"
  [ -s "$output" ] || die "the queue printed nothing for job $job"
  [ "$(pdfinfo "$output" | sed -n 's/^Pages: *//p')" = 1 ] || die "job $job printed more than one page"

  pdftotext -bbox "$doc" "$work/page.html"
  local dpi area
  dpi="$(h resolution)"
  area="$(h printable-area)"
  # One row per line: x and y of its top-left corner in device pixels, the value column's
  # offset in the line's character cells, the widest deviation of a character cell from 4.8 points (a
  # fraction), and the words.
  awk -v dpi="$dpi" -v area="$area" '
    function attr(name,   m) {
      if (match($0, name "=\"[-0-9.]+\"")) {
        m = substr($0, RSTART, RLENGTH)
        sub(/^[^"]*"/, "", m)
        sub(/"$/, "", m)
        return m + 0
      }
      return -1
    }
    BEGIN {
      split(area, a, " ")
      left = a[1]
      top = a[6] - a[4]  # the printable area top, from the top of the page
      cell = 0.6 * 8
      n = 0
    }
    /<word / {
      x0 = attr("xMin"); y0 = attr("yMin"); x1 = attr("xMax")
      text = $0
      sub(/^.*<word [^>]*>/, "", text)
      sub(/<\/word>.*$/, "", text)
      if (n == 0 || y0 - ly[n] > 1 || ly[n] - y0 > 1) {
        n++
        ly[n] = y0; lx[n] = x0; words[n] = 0; dev[n] = 0; col[n] = -1; line[n] = ""
        # The line begins with a plain ASCII word; its cells measure the line.
        lcell[n] = (x1 - x0) / length(text)
      }
      words[n]++
      line[n] = line[n] (words[n] > 1 ? " " : "") text
      if (words[n] == 3) col[n] = (x0 - lx[n]) / lcell[n]
      # Plain ASCII words only: awk may count the bytes of other characters.
      if (text ~ /^[!-~]+$/) {
        d = (x1 - x0) / length(text) / cell - 1
        if (d < 0) d = -d
        if (d > dev[n]) dev[n] = d
      }
    }
    END {
      for (i = 1; i <= n; i++)
        printf "%.2f %.2f %.3f %.4f %s\n", (lx[i] - left) * dpi / 72, (ly[i] - top) * dpi / 72,
               col[i], dev[i], line[i]
    }' "$work/page.html" >"$work/lines"
  echo "job $job at $dpi dpi, printable area $area (x y column pitch-deviation text):"
  cat "$work/lines"

  cut -d' ' -f5- "$work/lines" >"$work/text"
  diff <(expected_lines) "$work/text" >&2 || die "job $job: the lines differ from the report"

  local px_per_pt
  px_per_pt="$(awk -v dpi="$dpi" 'BEGIN { print dpi / 72 }')"
  # x is exact to a rounding; y is where the PDF's font says the top of the letters is, which
  # differs between font programs by up to 1.5 points, far less than the 6.7-point distance of
  # the baseline; the lines' spacing is exact.
  awk -v ppp="$px_per_pt" '
    function abs(v) { return v < 0 ? -v : v }
    {
      n++
      if (abs($1 - 200) > 0.5 * ppp) { printf "line %d starts at x %s, not 200\n", n, $1; bad = 1 }
      if (abs($2 - 200 * n) > 1.5 * ppp) { printf "line %d has its top at y %s, not %d\n", n, $2, 200 * n; bad = 1 }
      if (n > 1 && abs($2 - prev - 200) > 0.5) { printf "line %d is %s pixels below line %d, not 200\n", n, $2 - prev, n - 1; bad = 1 }
      if (abs($3 - 15) > 0.1) { printf "line %d has its value %s cells in, not 15\n", n, $3; bad = 1 }
      if ($4 > 0.025) { printf "line %d has character cells %s off 0.6 of 8 points\n", n, $4; bad = 1 }
      prev = $2
    }
    END { exit bad }' "$work/lines" >&2 || die "job $job: the page's geometry is wrong"
}

h reset

case "$case_name" in
  report)
    [ -z "$case_arg" ] || h set-resolution "$case_arg"
    run_probe
    expect_probe_ok
    h wait-idle 60
    expect_jobs "$(job_ids | head -n 1) completed;"
    [ -z "$(h job-name "$(job_ids)")" ] || die "the job's name is '$(h job-name "$(job_ids)")', not empty"
    check_page "$(job_ids)"
    ;;
  two_jobs)
    run_probe --jobs 2
    expect_probe_ok
    h wait-idle 60
    mapfile -t ids < <(job_ids)
    expect_jobs "${ids[0]} completed;${ids[1]} completed;"
    [ "$(h outputs | wc -l)" -eq 2 ] || die "expected two outputs: $(h outputs)"
    check_page "${ids[0]}"
    check_page "${ids[1]}"
    ;;
  failure_midway)
    run_probe --fail-after 2
    if [ "$probe_rc" -eq 0 ] || [ "$probe_out" != "probe failure after line 2" ]; then
      die "expected the probe's own failure, got: $probe_out"
    fi
    expect_nothing_queued
    ;;
  no_default)
    h remove-default
    run_probe
    [ "$probe_rc" -ne 0 ] || die "the probe succeeded without a printer"
    [ "$probe_out" = "There is no default printer currently selected" ] ||
      die "wrong message: '$probe_out'"
    expect_nothing_queued
    ;;
  rejecting_queue)
    h reject
    run_probe
    expect_probe_error 'The printer "tavrel-pdf" is not accepting jobs' \
      'The printer "tavrel-pdf" did not take the job'
    expect_nothing_queued
    ;;
  rejected_at_end)
    # The probe holds before ending its job until a line comes through the pipe.
    mkfifo "$work/go"
    "${probe[@]}" --hold-before-end <"$work/go" >"$work/out" 2>"$work/probe.err" &
    pid=$!
    exec 7>"$work/go"
    wait_until 120 grep -q drawn "$work/out" || die "the probe never finished drawing"
    h reject
    echo go >&7
    exec 7>&-
    set +e
    wait "$pid"
    probe_rc=$?
    set -e
    probe_out="$(tr -d '\r' <"$work/out" | sed '/^drawn$/d')"
    echo "probe said: $probe_out (exit $probe_rc)"
    expect_probe_error \
      'The printer "tavrel-pdf" did not take the job: Destination "tavrel-pdf" is not accepting jobs.' \
      'The printer "tavrel-pdf" did not take the job'
    expect_nothing_queued
    ;;
  stopped_queue_waits)
    h disable
    run_probe
    expect_probe_ok
    id="$(job_ids)"
    expect_jobs "$id pending;"
    [ -z "$(h outputs)" ] || die "the stopped queue printed: $(h outputs)"
    h enable
    h wait-idle 60
    expect_jobs "$id completed;"
    check_page "$id"
    ;;
  servers)
    stub="$(dirname "${BASH_SOURCE[0]}")/../support/print-server-stub.py"
    closed="$("$stub" free-port)"
    mkdir "$work/conf"
    echo "ServerName 127.0.0.1:$closed" >"$work/conf/client.conf"
    # One stand-in server for each behaviour; its port is ${port[behaviour]}.
    declare -A port=()
    stub_pids=()
    trap 'kill "${stub_pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
    for behaviour in silent slow slow-headers noise banner web-page; do
      "$stub" "$behaviour" >"$work/$behaviour.port" &
      stub_pids+=($!)
      wait_until 60 test -s "$work/$behaviour.port" || die "the $behaviour server did not start"
      port[$behaviour]="$(cat "$work/$behaviour.port")"
    done
    # A server that answers the first connection, the program's check, and then holds every
    # request: the scheduler behind a gate that stays shut.
    touch "$work/hold"
    "$stub" gate "$CUPS_SERVER" "$work/hold" 1 >"$work/gate.port" &
    stub_pids+=($!)
    wait_until 60 test -s "$work/gate.port" || die "the gate did not start"
    port[gate]="$(head -n 1 "$work/gate.port")"
    # What the print server is set to (CUPS_SERVER, or a client.conf in CUPS_SERVERROOT), then
    # the message. Each comes within the documented ten seconds, with a margin for a busy
    # machine: a server that answers slowly is given no more time than a silent one.
    bound=15
    while IFS='|' read -r server_env want; do
      read -ra probe_env <<<"$server_env"
      echo "server: $server_env"
      started=$SECONDS
      run_probe
      took=$((SECONDS - started))
      expect_probe_error "$want" "$want"
      [ "$took" -le "$bound" ] || die "the message came after $took s, not within $bound s"
    done <<TABLE
CUPS_SERVER=127.0.0.1:$closed|The print server 127.0.0.1:$closed cannot be reached
-u CUPS_SERVER CUPS_SERVERROOT=$work/conf|The print server 127.0.0.1:$closed cannot be reached
CUPS_SERVER=$work/none/cups.sock|The print server $work/none/cups.sock cannot be reached
CUPS_SERVER=tavrel-print.invalid|The print server tavrel-print.invalid:631 cannot be reached
CUPS_SERVER=127.0.0.1:${port[silent]}|The print server 127.0.0.1:${port[silent]} does not answer
CUPS_SERVER=127.0.0.1:${port[slow]}|The print server 127.0.0.1:${port[slow]} does not answer
CUPS_SERVER=127.0.0.1:${port[slow-headers]}|The print server 127.0.0.1:${port[slow-headers]} does not answer
CUPS_SERVER=127.0.0.1:${port[gate]}|The print server 127.0.0.1:${port[gate]} does not answer
CUPS_SERVER=127.0.0.1:${port[noise]}|The print server 127.0.0.1:${port[noise]} answers with something that is not a print server
CUPS_SERVER=127.0.0.1:${port[banner]}|The print server 127.0.0.1:${port[banner]} answers with something that is not a print server
CUPS_SERVER=127.0.0.1:${port[web-page]}|The print server 127.0.0.1:${port[web-page]} answers with something that is not a print server
TABLE
    probe_env=()
    kill "${stub_pids[@]}"
    expect_nothing_queued
    ;;
  unconfirmed)
    stub="$(dirname "${BASH_SOURCE[0]}")/../support/print-server-stub.py"
    "$stub" hold-answer "$CUPS_SERVER" never >"$work/stub.log" &
    stub_pid=$!
    trap 'kill "$stub_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    wait_until 60 test -s "$work/stub.log" || die "the stub did not start"
    server="127.0.0.1:$(head -n 1 "$work/stub.log")"
    probe_env=(CUPS_SERVER="$server")
    started=$SECONDS
    run_probe
    took=$((SECONDS - started))
    expect_probe_error "The page was sent to the print server $server, but the server did not confirm it: check whether the printer \"tavrel-pdf\" printed it" ""
    [ "$took" -le 15 ] || die "the message came after $took s, not within 15 s"
    grep -qx held "$work/stub.log" || die "the stub held no answer back"
    kill "$stub_pid"
    h wait-idle 60
    expect_jobs "$(job_ids | head -n 1) completed;"
    check_page "$(job_ids)"
    ;;
  endless)
    stub="$(dirname "${BASH_SOURCE[0]}")/../support/print-server-stub.py"
    stub_pid=""
    trap '[ -z "$stub_pid" ] || kill "$stub_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    # Runs the probe against the server ARGS of the stub; sets probe_out, probe_rc, took (s)
    # and peak (the probe's peak resident size, kB, as the kernel keeps it).
    run_against() {
      # Emptied here, not by the background job's redirection, which may come after the wait.
      : >"$work/stub.log"
      "$stub" "$@" >>"$work/stub.log" &
      stub_pid=$!
      wait_until 60 test -s "$work/stub.log" || die "the stub did not start"
      server="127.0.0.1:$(head -n 1 "$work/stub.log")"
      started=$SECONDS
      # (No timeout in between: the peak read is the probe's own; CTest's limit stops a hang.)
      CUPS_SERVER="$server" "${probe[@]}" >"$work/out" 2>"$work/probe.err" &
      local pid=$! hwm
      peak=0
      # The peak only grows, so the last reading before the probe ends is the one that counts.
      while [ -r "/proc/$pid/status" ]; do
        hwm="$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status" 2>/dev/null || true)"
        [ -z "$hwm" ] || peak="$hwm"
        grep -q '^State:.*zombie' "/proc/$pid/status" 2>/dev/null && break
        sleep 0.02
      done
      set +e
      wait "$pid"
      probe_rc=$?
      set -e
      took=$((SECONDS - started))
      probe_out="$(cat "$work/out")"
      kill "$stub_pid"
      wait "$stub_pid" 2>/dev/null || true
      stub_pid=""
      echo "$*: '$probe_out' (exit $probe_rc) after $took s, peak $peak kB"
    }
    run_against silent
    base="$peak"
    [ "$base" -gt 0 ] || die "the probe's peak size could not be read"
    # How many connections a Print makes: all of them passed through, the page prints.
    run_against endless "$CUPS_SERVER" 1000 values
    expect_probe_ok
    connections="$(grep -c '^passed$' "$work/stub.log" || true)"
    echo "a Print makes $connections connections to the print server"
    [ "$connections" -ge 3 ] || die "a Print made $connections connections, not the check, Qt's and the job's"
    h wait-idle 60
    h reset
    # Each row: how many connections go through to the scheduler first | the endless answer
    # after them | the messages allowed. The program reads its own answers (the check, the
    # first connection, and the job, the last) whole before libcups sees them, so it knows at
    # once; libcups under Qt reads the others, which are cut once they have brought in a
    # megabyte, or else at the deadline, when libcups reads so slowly.
    rows=()
    for pattern in values attributes headers bytes; do
      rows+=("0|$pattern|garbled" "1|$pattern|garbled or silent")
    done
    for ((i = 2; i < connections - 1; i++)); do rows+=("$i|values|garbled or silent" "$i|attributes|garbled or silent"); done
    rows+=("$((connections - 1))|values|garbled" "$((connections - 1))|headers|garbled")
    for row in "${rows[@]}"; do
      IFS='|' read -r passed pattern allowed <<<"$row"
      check_case="endless: $pattern after $passed connections"
      run_against endless "$CUPS_SERVER" "$passed" "$pattern"
      # (Qt's later connections, each of which fetches the queue's PPD, may not come at all when
      # an earlier one stalls the job until the deadline.)
      [ "$allowed" = "garbled or silent" ] || grep -qx endless "$work/stub.log" ||
        { fail "the program never read the endless answer"; continue; }
      garbled="The print server $server answers with something that is not a print server"
      silent="The print server $server does not answer"
      [ "$probe_rc" -ne 0 ] && { [ "$probe_out" = "$garbled" ] ||
        { [ "$allowed" = "garbled or silent" ] && [ "$probe_out" = "$silent" ]; }; } ||
        fail "the message is '$probe_out'"
      [ "$took" -le 15 ] || fail "the message came after $took s, not within 15 s"
      [ "$((peak - base))" -le 16384 ] || fail "the probe grew to $peak kB, $(((peak - base) / 1024)) MB above a silent server's $base kB"
    done
    expect_nothing_queued
    ;;
  *)
    die "unknown case"
    ;;
esac
[ "$failures" -eq 0 ] && echo "PASS ($case_name)"
finish
