#!/usr/bin/env bash
# A private CUPS scheduler with one PDF queue, for the printing tests; never touches the system cupsd.
#
# Usage: TAVREL_CUPS_DIR=DIR cups-harness.sh COMMAND [ARGS]
#   start              start cupsd with everything under DIR and add the default queue
#   stop               stop the cupsd that start started, remove DIR and what start added
#   env                print the variables a client needs (eval "$(cups-harness.sh env)")
#   reset              queue present, default, enabled, accepting, 300 dpi; no jobs, no outputs
#   reject | accept    make the queue refuse or take new jobs
#   disable | enable   stop or restart the queue's processing
#   remove-default     delete the queue, so there is no printer and no default
#   set-resolution DPI make DPI the queue's default resolution
#   wait-idle [SECS]   wait until no job is pending, held or processing (default 60 s)
#   failure            a job that the filters failed since the last reset, with the lines the
#                      scheduler logged for it; nothing when there is none
#   jobs               every job since the last reset, "ID STATE" a line (pending, held,
#                      processing, stopped, canceled, aborted, completed)
#   job-name ID        the job's name (the document name the client gave)
#   outputs            the PDF files the queue produced, one path a line
#   output ID          the PDF file the queue produced for job ID
#   job-files          the kept job files (what the clients sent), one path a line
#   job-file ID        the kept file of job ID
#   document ID        the file that shows what job ID drew: the kept job file when the client
#                      sent a PDF (CUPS's re-rendering of a PDF loses its text), else the
#                      queue's PDF
#   resolution         the queue's default resolution in dots per inch
#   printable-area     the default page's printable area and size in points:
#                      "LEFT BOTTOM RIGHT TOP PAGEWIDTH PAGEHEIGHT", origin at the bottom left
set -euo pipefail

queue=tavrel-pdf
# A printable area inset from the paper's edges, so a drawing placed from the paper's corner
# instead of the printable area's shows.
ppd_area_a4="18 36 577 806"
ppd_resolution=300

die() { echo "cups-harness: $*" >&2; exit 1; }

[ -n "${TAVREL_CUPS_DIR:-}" ] || die "TAVREL_CUPS_DIR is not set"
# DIR is a link to the folder that start makes with mktemp under /run: the filters run as lp,
# which must enter every folder above what they read, and the build that names DIR may lie in a
# folder only its owner may enter (a home folder).
mkdir -p "$(dirname "$TAVREL_CUPS_DIR")"
link="$(cd "$(dirname "$TAVREL_CUPS_DIR")" && pwd)/$(basename "$TAVREL_CUPS_DIR")"
dir="$(readlink -f "$link")"
etc="$dir/etc"
socket="$dir/run/cups.sock"
pidfile="$dir/cupsd.pid"
outdir="$dir/out"
# cups-pdf reads its configuration only from its compiled-in folder, /etc/cups, picking
# cups-pdf-NAME.conf for the device URI cups-pdf:/NAME; a name per harness keeps the system's own
# cups-pdf.conf and other harnesses untouched.
pdfname="tavrel-$(printf '%s' "$link" | md5sum | cut -c1-12)"
pdfconf="/etc/cups/cups-pdf-$pdfname.conf"

# Clients reach this scheduler, and only this one, through these.
export CUPS_SERVER="$socket"
export CUPS_SERVERROOT="$etc"
unset LPDEST PRINTER

running() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid="$(cat "$pidfile")"
  [ -n "$pid" ] && [ -d "/proc/$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/cupsd ]
}

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
wait_fault() { cmd_failure; }

write_config() {
  mkdir -p "$etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/run" \
    "$outdir" "$dir/pdf-spool"
  # Filters run as lp and read the spool through these folders.
  chmod 0755 "$dir" "$dir/run" "$dir/cache" "$dir/state"
  chown root:lp "$dir/spool" "$dir/spool/tmp"
  chmod 0710 "$dir/spool"
  chmod 1770 "$dir/spool/tmp"

  cat >"$etc/cups-files.conf" <<CONF
ServerRoot $etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
User lp
Group lp
CONF

  cat >"$etc/cupsd.conf" <<CONF
LogLevel debug
Listen $socket
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
# The page whose printable area the tests measure, whatever the machine's paper size.
DefaultPaperSize A4
# The tests read what the client sent, after the job has finished.
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

  # Clients that read their configuration (lpoptions, client.conf) find ours, not the system's.
  echo "ServerName $socket" >"$etc/client.conf"

  cat >"$pdfconf" <<CONF
Out $outdir
AnonDirName $outdir
Spool $dir/pdf-spool
Log $dir/log
LogType 7
Label 1
CONF

  # The stock cups-pdf description, with our printable area.
  sed -e "s|^\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: \"$ppd_area_a4\"|" \
    /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$dir/queue.ppd"
  grep -q "^\*ImageableArea A4/A4: \"$ppd_area_a4\"" "$dir/queue.ppd" || die "could not set the PPD's printable area"
}

add_queue() {
  # lpadmin warns that PPD drivers are deprecated; they still work, and cups-pdf has no other.
  lpadmin -p "$queue" -E -v "cups-pdf:/$pdfname" -P "$dir/queue.ppd" \
    -o printer-error-policy=abort-job 2>&1 | { grep -v 'drivers are deprecated' || true; } >&2
  lpadmin -d "$queue"
  lpadmin -p "$queue" -o Resolution=${ppd_resolution}dpi
  wait_until 60 sh -c "lpstat -d 2>/dev/null | grep -q ': $queue\$'" || die "the queue did not become the default"
}

queue_exists() { lpstat -p "$queue" >/dev/null 2>&1; }

cmd_start() {
  # A scheduler left by an interrupted run of this harness (same folder) is ours to stop.
  cmd_stop
  [ "$(id -u)" -eq 0 ] || die "must run as root: cupsd runs the cups-pdf backend as root"
  [ ${#link} -lt 90 ] || die "socket path too long for a Unix socket: $link/run/cups.sock"
  # A fresh state every time, in a folder of its own under one that only root may change.
  dir="$(mktemp -d /run/tavrel-cups.XXXXXX)" || die "cannot make a folder under /run"
  ln -sfn "$dir" "$link"
  etc="$dir/etc" socket="$dir/run/cups.sock" pidfile="$dir/cupsd.pid" outdir="$dir/out"
  write_config
  # -F: foreground, detached from the terminal, so $! is cupsd itself; no stdio kept open
  # for the test runner to wait on.
  /usr/sbin/cupsd -F -c "$etc/cupsd.conf" -s "$etc/cups-files.conf" </dev/null \
    >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$pidfile"
  if ! wait_until 60 sh -c 'lpstat -r 2>/dev/null | grep -q "is running"'; then
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    cmd_stop
    die "cupsd did not answer on $socket"
  fi
  add_queue
  echo "cups-harness: cupsd pid $(cat "$pidfile") on $socket, default queue $queue"
}

cmd_stop() {
  if running; then
    local pid
    pid="$(cat "$pidfile")"
    kill -TERM "$pid"
    wait_until 60 sh -c "[ ! -d /proc/$pid ]" || { kill -KILL "$pid" 2>/dev/null || true; }
  fi
  rm -f "$pdfconf"
  # Only a folder that start made is removed: the link may have been left by an older run.
  if [[ "$dir" == /run/tavrel-cups.?????? ]] && [ -d "$dir" ] && [ ! -L "$dir" ] &&
    [ "$(stat -c %u "$dir")" = 0 ]; then
    rm -rf "$dir"
  fi
  # DIR itself: the link, or the folder an older harness kept everything in.
  rm -rf "$link"
}

cmd_env() {
  echo "CUPS_SERVER=$socket"
  echo "CUPS_SERVERROOT=$etc"
}

# A job pending, held or processing has not come to an end; lpstat lists only those. A job the
# filters failed ends the wait at once (wait_until asks cmd_failure through wait_fault).
cmd_wait_idle() {
  local secs="${1:-60}"
  wait_until "$secs" sh -c '! lpstat -W not-completed -o 2>/dev/null | grep -q .' && return
  [ -z "$(cmd_failure)" ] || die "a job failed, so the queue stopped (see above)"
  die "jobs still unfinished after $secs s: $(lpstat -W not-completed -o 2>&1)"
}

# The scheduler logs "[Job N] Job stopped due to filter errors" (or aborted, by the queue's
# error policy); the filters' own lines for job N come before it. Only lines after the last reset
# count (log/since holds the log's size then).
cmd_failure() {
  local log="$dir/log/error_log" since job
  [ -f "$log" ] || return 0
  since="$(cat "$dir/log/since" 2>/dev/null || echo 0)"
  job="$(tail -c "+$((since + 1))" "$log" |
    sed -n 's/.*\[Job \([0-9]*\)\] Job \(stopped\|aborted\) due to filter errors.*/\1/p' | head -n 1)"
  [ -n "$job" ] || return 0
  # The filters' own complaints are logged at the debug level.
  echo "job $job failed in the queue's filters; the scheduler logged:"
  tail -c "+$((since + 1))" "$log" | grep -F "[Job $job] " |
    grep -E '^E |^D .*(ERROR|[Ee]rror|[Uu]nable|denied|[Ff]ail|exited with status|crashed)' |
    grep -v 'with no errors' | tail -n 8 | sed 's/^/  /'
}

cmd_reset() {
  running || die "cupsd is not running"
  # Failures logged until now are the earlier tests'.
  stat -c %s "$dir/log/error_log" >"$dir/log/since" 2>/dev/null || echo 0 >"$dir/log/since"
  queue_exists || add_queue
  cupsenable "$queue"
  cupsaccept "$queue"
  lpadmin -d "$queue"
  lpadmin -p "$queue" -o Resolution=${ppd_resolution}dpi
  cancel -a -x "$queue" 2>/dev/null || true
  cmd_wait_idle 60
  # Purged jobs leave their numbers unused; the next job still gets a new one.
  rm -f "$outdir"/*
}

# Runs an IPP request (ipptool's test-file syntax) on the server or, with "$uri" in it, on
# the resource PATH; ipptool reaches a local socket through the %2F-encoded socket path as host.
ipp() {
  local path="$1"
  ipptool -c "ipp://$(printf '%s' "$socket" | sed 's|/|%2F|g')$path" /dev/stdin
}

cmd_jobs() {
  ipp / <<'IPP' | tail -n +2 | tr ',' ' '
{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-state
  DISPLAY job-id
  DISPLAY job-state
}
IPP
}

cmd_job_name() {
  ipp "/jobs/$1" <<'IPP' | tail -n +2
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR keyword requested-attributes job-name
  DISPLAY job-name
}
IPP
}

cmd_outputs() { find "$outdir" -maxdepth 1 -type f -name '*.pdf' | sort; }
cmd_job_files() { find "$dir/spool" -maxdepth 1 -type f -name 'd*-*' | sort; }
cmd_job_file() { printf '%s/spool/d%05d-001\n' "$dir" "$1"; }
# cups-pdf's label option ends each file name in "-job_ID".
cmd_output() { find "$outdir" -maxdepth 1 -type f -name "*-job_$1.pdf"; }

cmd_document() {
  local file
  file="$(cmd_job_file "$1")"
  if [ "$(head -c 5 "$file" 2>/dev/null)" = "%PDF-" ]; then echo "$file"; else cmd_output "$1"; fi
}

# Both read the queue's description as the scheduler keeps it, with lpadmin's changes.
cmd_resolution() {
  sed -n 's/^\*DefaultResolution: *\([0-9]*\)dpi.*/\1/p' "$etc/ppd/$queue.ppd"
}

cmd_printable_area() {
  local size
  local ppd="$etc/ppd/$queue.ppd"
  size="$(sed -n 's/^\*DefaultPageSize: *\([^ ]*\).*/\1/p' "$ppd")"
  local area dims
  area="$(sed -n "s|^\*ImageableArea $size/[^:]*: *\"\(.*\)\"|\1|p" "$ppd")"
  dims="$(sed -n "s|^\*PaperDimension $size/[^:]*: *\"\(.*\)\"|\1|p" "$ppd")"
  echo "$area $dims"
}

command="${1:-}"
shift || true
case "$command" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  env) cmd_env ;;
  reset) cmd_reset ;;
  reject) cupsreject "$queue" ;;
  accept) cupsaccept "$queue" ;;
  disable) cupsdisable "$queue" ;;
  enable) cupsenable "$queue" ;;
  remove-default) lpadmin -x "$queue" ;;
  set-resolution) lpadmin -p "$queue" -o "Resolution=${1}dpi" ;;
  wait-idle) cmd_wait_idle "$@" ;;
  failure) cmd_failure ;;
  jobs) cmd_jobs ;;
  job-name) cmd_job_name "$1" ;;
  outputs) cmd_outputs ;;
  output) cmd_output "$1" ;;
  job-files) cmd_job_files ;;
  job-file) cmd_job_file "$1" ;;
  document) cmd_document "$1" ;;
  resolution) cmd_resolution ;;
  printable-area) cmd_printable_area ;;
  *) die "unknown command '${command}'; see the usage at the top of $0" ;;
esac
