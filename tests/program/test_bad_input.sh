#!/usr/bin/env bash
# Faults from outside the program, case by case.
#
# Usage: test_bad_input.sh CASE ARGS...
#   corrupt_version PROGRAM
#       (Linux) copies of the program with its version section, or the table that finds it,
#       corrupted: each still starts, --code prints the code, --report the company name's
#       fallback, and the window shows the code (Copia copies it). Environment as for the
#       window tests ((support/window.sh)).
#   hung_printer PROBE-COMMAND...
#       the default queue sends to a printer that takes the connection and never reads, or never
#       even accepts it: the print probe still returns within a bound, its job waiting in the queue
#   silent_server PROBE-COMMAND...
#       (Linux) the print server itself takes the connection and never answers, or answers one
#       byte a second: printing gives up within 15 s and says the server does not answer
set -euo pipefail
case_name="$1"
shift
tests_dir="$(cd "$(dirname "$0")/.." && pwd)"

source "$tests_dir/support/checks.sh"
source "$tests_dir/support/wait.sh"

# ---- corrupt_version ----

# Writes bytes, given as printf escapes ("\xff\xff"), into FILE at OFFSET.
patch_bytes() {
  local file="$1" offset="$2" bytes="$3"
  printf '%b' "$bytes" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Overwrites COUNT bytes of FILE at OFFSET with the byte BYTE (an octal escape of tr, "\377").
fill_bytes() {
  local file="$1" offset="$2" count="$3" byte="$4"
  head -c "$count" /dev/zero | LC_ALL=C tr '\000' "$byte" |
    dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Offset and size of section NAME of an ELF file, in decimal.
section_range() {
  local off size
  read -r off size < <(readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] *//p' |
    awk -v name="$2" '$1 == name { print $4, $5 }')
  [ -n "${off:-}" ] || die "no section $2 in $1"
  echo "$((16#$off)) $((16#$size))"
}
# Offset in FILE of the first match of a PCRE byte pattern between START and END.
find_bytes() {
  local file="$1" pattern="$2" start="$3" end="$4" at
  for at in $(LC_ALL=C grep -obUaP "$pattern" "$file" | cut -d: -f1); do
    if [ "$at" -ge "$start" ] && [ "$at" -lt "$end" ]; then
      echo "$at"
      return
    fi
  done
  die "pattern $pattern not found in bytes $start-$end of $file"
}
utf16() { printf '%s' "$1" | sed 's/./&\\x00/g'; }

# Each corruption of a copy of the program. The version section lies at $off, $size bytes.
corrupt() {
  local copy="$1" how="$2" key
  case "$how" in
    zeros) fill_bytes "$copy" "$off" "$size" '\000' ;;
    ones) fill_bytes "$copy" "$off" "$size" '\377' ;;
    root_past_end) patch_bytes "$copy" "$off" '\xff\xff' ;;
    root_of_length_zero) patch_bytes "$copy" "$off" '\x00\x00' ;;
    no_translation)
      key="$(find_bytes "$copy" "$(utf16 Translation)" "$off" "$((off + size))")"
      patch_bytes "$copy" "$key" 'X' ;;
    no_company_key)
      key="$(find_bytes "$copy" "$(utf16 CompanyName)" "$off" "$((off + size))")"
      patch_bytes "$copy" "$key" 'X' ;;
    company_text_past_end)
      # The value length of the node whose key is CompanyName, 6 bytes before the key.
      key="$(find_bytes "$copy" "$(utf16 CompanyName)" "$off" "$((off + size))")"
      patch_bytes "$copy" "$((key - 4))" '\xff\x7f' ;;
    section_renamed)
      local names_off names_size name
      read -r names_off names_size < <(section_range "$copy" .shstrtab)
      name="$(find_bytes "$copy" '\.tavrel\.version\x00' "$names_off" "$((names_off + names_size))")"
      patch_bytes "$copy" "$((name + 14))" 'X' ;;
    section_table_past_end) patch_bytes "$copy" $((0x28)) '\x00\x00\x00\x00\x00\x01\x00\x00' ;;
    no_sections) patch_bytes "$copy" $((0x3C)) '\x00\x00' ;;
    *) die "unknown corruption $how" ;;
  esac
}

cmd_corrupt_version() {
  local program="$1"
  source "$tests_dir/support/window.sh"
  [ "$(head -c 5 "$program" | od -An -tx1 | tr -d ' ')" = 7f454c4602 ] ||
    die "$program is not a 64-bit ELF file"
  read -r off size < <(section_range "$program" .tavrel.version)
  local code
  code="$("$program" --code)"
  # Corruption, then the company name the report shows: an unreadable block or string table
  # reads as missing keys (""), a program without a version block keeps the initial text.
  local cases=(
    "zeros|"
    "ones|"
    "root_past_end|"
    "root_of_length_zero|"
    "no_translation|"
    "no_company_key|"
    "company_text_past_end|"
    "section_renamed|Updated at run-time"
    "section_table_past_end|Updated at run-time"
    "no_sections|Updated at run-time"
  )
  local entry how company copy out
  # The copies load the window module from their own folder, as the program does.
  cp "$(dirname "$program")"/tavrel-*.so "$gui_work/"
  for entry in "${cases[@]}"; do
    how="${entry%%|*}"
    company="${entry#*|}"
    begin_case "$how"
    copy="$gui_work/tavrel-$how"
    cp "$program" "$copy"
    corrupt "$copy" "$how"
    cmp -s "$program" "$copy" && die "the copy was not changed"
    local run_copy=("$copy")
    if [[ "$how" == section_* || "$how" == no_sections ]]; then
      # The sanitizers' own symbolizer reads the executable's section table to name the frames
      # of a report (the suppressed leaks' at exit included) and dies of a bus error on a
      # table past the end; the module names that the suppressions match need no symbols.
      run_copy=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:symbolize=0" "$copy")
    fi

    out="$("${run_copy[@]}" --code 2>&1)" || die "--code failed: $out"
    [ "$out" = "$code" ] || die "--code printed '$out', not '$code'"
    out="$("${run_copy[@]}" --report 2>&1)" || die "--report failed: $out"
    [ "$(sed -n 2p <<<"$out")" = "Company  Name: $company" ] ||
      die "the report's company line is '$(sed -n 2p <<<"$out")', not 'Company  Name: $company'"

    start_main_window "${run_copy[@]}"
    set_clipboard "(nothing copied)"
    click_control "$main_window" Copia
    wait_until "$gui_timeout" clipboard_is "$code" ||
      die "the window's Copia copied '$(clipboard_text)', not '$code'"
    click_control "$main_window" Exit
    expect_program_ends
  done
  echo "PASS"
}

# ---- hung_printer ----

cmd_hung_printer() {
  local probe=("$@")
  work="$(mktemp -d)"
  source "$tests_dir/support/cups-client.sh"
  queue="$(lpstat -d | sed -n 's/^system default destination: //p')"
  [ -n "$queue" ] || die "the harness has no default queue"
  # The default queue itself is pointed at the hung printer, so that every client (Wine's
  # spooler included, which keeps its own list of printers) sends there.
  device="$(lpstat -v "$queue" | sed -n 's/^device for [^:]*: //p')"
  [ -n "$device" ] || die "no device for $queue"
  [[ "$device" != socket://127.0.0.1:* ]] ||
    die "$queue still sends to $device, left by an interrupted run: restart the harness"
  listener_pid=""
  probe_pid=""
  restore() {
    [ -z "$probe_pid" ] || kill "$probe_pid" 2>/dev/null || true
    [ -z "$listener_pid" ] || kill "$listener_pid" 2>/dev/null || true
    cancel -a -x "$queue" 2>/dev/null || true
    lpadmin -p "$queue" -v "$device" || true
    h reset || true
    rm -rf "$work"
  }
  trap restore EXIT
  h reset

  local mode round status
  for mode in accept never-accept; do
    check_case="$mode"
    start_listener "$mode"
    lpadmin -p "$queue" -v "socket://127.0.0.1:$(cat "$work/port")"
    for round in 1 2; do
      # The second job comes while the first still hangs.
      "${probe[@]}" >"$work/probe.out" 2>"$work/probe.err" &
      probe_pid=$!
      wait_until 60 probe_ended || die "printing froze: the probe had not returned after 60 s"
      status=0
      wait "$probe_pid" || status=$?
      probe_pid=""
      [ "$status" -eq 0 ] && [ "$(tr -d '\r' <"$work/probe.out")" = "printed 1" ] ||
        die "the probe failed ($status): $(cat "$work/probe.out" "$work/probe.err")"
    done
    # Both jobs are queued and unfinished: the printer, not the program, is what hangs.
    wait_until 60 jobs_waiting 2 || die "expected two waiting jobs, found: $(h jobs | tr '\n' ';')"
    echo "ok   $mode: the probe returned twice; jobs $(h jobs | tr '\n' ';')"
    cancel -a -x "$queue"
    kill "$listener_pid"
    listener_pid=""
  done
  echo "PASS"
}

# ---- silent_server ----

cmd_silent_server() {
  local probe=("$@")
  work="$(mktemp -d)"
  stub_pid=""
  probe_pid=""
  trap '[ -z "$probe_pid" ] || kill "$probe_pid" 2>/dev/null; [ -z "$stub_pid" ] || kill "$stub_pid" 2>/dev/null; rm -rf "$work"' EXIT
  local behaviour status port started bound=15
  # The documented ten seconds, with a margin for a busy machine; a server that trickles its
  # answer in is given no more time than one that says nothing.
  for behaviour in silent slow; do
    check_case="$behaviour"
    "$tests_dir/support/print-server-stub.py" "$behaviour" >"$work/port" &
    stub_pid=$!
    wait_until 30 test -s "$work/port" || die "the $behaviour server did not start"
    port="$(cat "$work/port")"
    started=$SECONDS
    CUPS_SERVER="127.0.0.1:$port" "${probe[@]}" >"$work/probe.out" 2>&1 &
    probe_pid=$!
    wait_until "$bound" probe_ended ||
      die "printing had not given up after $bound s ($((SECONDS - started)) s)"
    status=0
    wait "$probe_pid" || status=$?
    probe_pid=""
    [ "$status" -ne 0 ] || die "the probe reported success: $(cat "$work/probe.out")"
    grep -q "^The print server 127.0.0.1:$port does not answer$" "$work/probe.out" ||
      die "the message does not say the server does not answer: $(cat "$work/probe.out")"
    echo "ok   $behaviour after $((SECONDS - started)) s: $(grep "^The print server" "$work/probe.out")"
    kill "$stub_pid"
    stub_pid=""
    rm "$work/port"
  done
  echo "PASS"
}

probe_ended() { ! kill -0 "$probe_pid" 2>/dev/null; }
jobs_waiting() { [ "$(h jobs | awk '$2 == "processing" || $2 == "pending"' | wc -l)" -eq "$1" ]; }

# A printer on 127.0.0.1 that takes connections and never reads (accept), or listens and never
# takes them (never-accept); its port goes to $work/port.
start_listener() {
  perl -MIO::Socket::INET -e '
    my ($mode, $file) = @ARGV;
    my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 5)
      or die "listen: $!";
    open(my $out, ">", "$file.new") or die; print $out $server->sockport, "\n"; close $out;
    rename("$file.new", $file);
    my @held;
    if ($mode eq "accept") { while (my $client = $server->accept) { push @held, $client } }
    sleep 1 while 1;' "$1" "$work/port" </dev/null >"$work/listener.log" 2>&1 &
  listener_pid=$!
  wait_until 30 test -s "$work/port" || die "the listener did not start: $(cat "$work/listener.log")"
}

case "$case_name" in
  corrupt_version) cmd_corrupt_version "$@" ;;
  hung_printer) cmd_hung_printer "$@" ;;
  silent_server) cmd_silent_server "$@" ;;
  *) die "unknown case '$case_name'" ;;
esac
