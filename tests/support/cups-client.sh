# Makes a test a client of the CUPS harness's private scheduler: source it (TAVREL_CUPS_DIR set).
# It exports what CUPS's clients read and defines h, which runs the harness (h reset, h jobs...).
cups_harness="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/cups-harness.sh"
h() { "$cups_harness" "$@"; }
eval "$(h env | sed 's/^/export /')"
# Only the scheduler's default queue counts.
unset LPDEST PRINTER
# A job the queue's filters failed ends any wait at once, with the scheduler's lines for it.
wait_fault() { h failure; }
