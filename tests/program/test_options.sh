#!/usr/bin/env bash
# Runs the program with each command-line option, as a support desk would from a shell.
# Usage: test_options.sh PROGRAM... (the Windows program through its Wine runner), with
# TAVREL_VERSION the build's version.
set -uo pipefail
program=("$@")
: "${TAVREL_VERSION:?TAVREL_VERSION is the version of the build}"
[[ "${program[0]}" == /* ]] || program[0]="$PWD/${program[0]}"  # the checks change folder
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
wine=false
[[ "${program[0]}" == *wine-run.sh ]] && wine=true
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
with=(env)  # what check runs the program with: `env NAME=VALUE...` sets its environment

# Runs the program with ARGS (and $with); sets out (standard output and error) and rc.
run() {
  out="$("${with[@]}" "${program[@]}" "$@" 2>"$work/err" | tr -d '\r')"
  rc=$?  # the program's status: pipefail is on
  out="$out$(tr -d '\r' <"$work/err")"
}

check() {  # name expected-status expected-output-pattern args...: some line matches the pattern
  local name="$1" status="$2" pattern="$3"
  shift 3
  run "$@"
  if [ "$rc" != "$status" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    fail "$name: status $rc (want $status), output:"
    indent <<<"$out"
  else
    ok "$name"
  fi
}

# check_lines NAME OPTION EXTRA LINE-PATTERN...: status 0, and the output's lines are the
# patterns' lines in order, each matched whole; EXTRA is a pattern any further line matches ("" for
# none). (Before, one multi-line pattern went to grep -E, which reads each line as an alternative:
# a report with its first line alone passed. Seen failing against a report missing its last line.)
check_lines() {
  local name="$1" option="$2" extra="$3" i=0 line bad=""
  shift 3
  run "$option"
  local -a lines
  mapfile -t lines <<<"$out"
  [ "$rc" = 0 ] || bad="status $rc (want 0)"
  [ "${#lines[@]}" -ge $# ] || bad="${#lines[@]} lines, not $#"
  for line in "${lines[@]}"; do
    if [ "$i" -lt $# ]; then
      i=$((i + 1))
      [[ "$line" =~ ^${!i}$ ]] || bad="line $i does not match '${!i}'"
    elif [ -z "$extra" ] || ! [[ "$line" =~ ^$extra$ ]]; then
      bad="an extra line: '$line'"
    fi
  done
  if [ -n "$bad" ]; then
    fail "$name: $bad; output:"
    indent <<<"$out"
  else
    ok "$name"
  fi
}

check code 0 '^[0-9A-F]{6}$' --code
code="$("${program[@]}" --code | tr -d '\r')"
check_lines report --report "" "Computer Name: .*" "Company  Name: .*" "OS       Name: .*" \
  "Finger  Print: $code"
# Line 3: the maker's word only on Windows; on Linux the name the system's os-release gives.
line3="$("${program[@]}" --report | tr -d '\r' | sed -n 3p)"
if [[ "${program[0]}" == *wine-run.sh ]]; then
  [[ "$line3" =~ ^OS\ {7}Name:\ Microsoft\ [^\ ] ]]
else
  # The file is read as text, never run. Only a plain ASCII PRETTY_NAME is compared here (the
  # program's own tests cover the fallbacks and the UTF-8 of other names).
  release=/etc/os-release
  [ -r "$release" ] || release=/usr/lib/os-release
  pretty="$(sed -n 's/^PRETTY_NAME=//p' "$release" | tail -n 1 | sed -E 's/^"(.*)"$/\1/; s/^'"'"'(.*)'"'"'$/\1/')"
  if [[ -n "$pretty" && "$pretty" =~ ^[\ -~]+$ && "$pretty" != *[\\\"\'\$\`]* ]]; then
    [ "$line3" = "OS       Name: $pretty" ]
  else
    [[ "$line3" == "OS       Name: "* && "$line3" != *Microsoft* ]]
  fi
fi
if [ $? -eq 0 ]; then
  ok report-os-name
else
  fail "report-os-name: line 3 is '$line3'"
fi
check_lines details --details "Note: .*" "Volume: +.*" "File system: +.*" \
  "Serial: +[0-9A-F]{4}-[0-9A-F]{4}" "Read with: +.*" "Machine code: $code \(.*\)"
check version 0 "^Tavrel ${TAVREL_VERSION//./\\.}\$" --version
check help 0 '^Usage: tavrel ' --help
check unknown 2 "^tavrel: unknown option '--nope' \(try --help\)\$" --nope
check two-options 2 '^tavrel: expected at most one option' --code --report
# The clipboard keeper's internal option is the Linux window's own; Windows keeps the clipboard
# itself, so there it is an option like any other it does not know.
if [[ "${program[0]}" == *wine-run.sh ]]; then
  check keeper-option 2 "^tavrel: unknown option '--keep-clipboard' \(try --help\)\$" --keep-clipboard
fi

failed() {  # name, what went wrong, the output
  fail "$1: $2"
  indent <<<"$3"
}

# --- Every failure is said once, on standard error, with status 1: a full disk and (Linux; the
# Windows program with no output at all is test_no_console.sh's case) a closed output. Before,
# the program ended with status 1 and said nothing, and without a display with status 0.
write_fails() {  # name, how (full or closed), then the command
  local name="$1" how="$2" err rc
  shift 2
  if [ "$how" = full ]; then
    err="$("$@" 2>&1 >/dev/full | tr -d '\r')"
  else
    err="$("$@" 2>&1 >&- | tr -d '\r')"
  fi
  rc=${PIPESTATUS[0]}
  if [ "$rc" = 1 ] && [[ "$err" =~ ^tavrel:\ cannot\ write\ to\ standard\ output:\ [^$'\n']+$ ]]; then
    ok "$name"
  else
    failed "$name" "status $rc (want 1), standard error:" "$err"
  fi
}
hows=(full)
$wine || hows+=(closed)
for how in "${hows[@]}"; do
  for option in --code --report --details --version --help; do
    write_fails "write-$how$option" "$how" "${program[@]}" "$option"
  done
done
if ! $wine; then
  no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${program[@]}")
  for how in "${hows[@]}"; do write_fails "write-$how-no-display" "$how" "${no_display[@]}"; done
  # Without a display standard output carries the code alone; the note goes to standard error.
  out="$("${no_display[@]}" 2>"$work/err")"
  if [ $? = 0 ] && [ "$out" = "$code" ] && grep -q '^(no display: ' "$work/err"; then
    ok no-display-code-alone
  else
    failed no-display-code-alone "standard output, then standard error:" "$out
$(cat "$work/err")"
  fi
fi

# --- Outside text is shown, never obeyed: an argument's controls are escaped.
check unknown-escaped 2 "^tavrel: unknown option '--x\\\\x1B\\[31m' \\(try --help\\)\$" $'--x\e[31m'

if ! $wine; then
  # --- Outside text is shown, never obeyed: each value stays on its one line, its control
  # characters escaped. (Wine sets windir itself.)
  with=(env "windir=/tmp"$'\n'" Serial: DEAD-BEEF"$'\e'"[2J"$'\xc2\x9b'"31m")
  check details-escaped 0 '^Volume: .* \(windir is /tmp\\n Serial: DEAD-BEEF\\x1B\[2J\\u009B31m\)$' --details
  out="$("${with[@]}" "${program[@]}" --details 2>&1 | tr -d '\r')"
  if [ "$(grep -c '^Serial:' <<<"$out")" = 1 ] && [ "$(wc -l <<<"$out")" = 6 ] &&
    ! grep -qF $'\e' <<<"$out" && ! grep -qF $'\xc2\x9b' <<<"$out"; then
    ok details-one-serial-line
  else
    failed details-one-serial-line "a value broke its line or kept a control:" "$(cat -A <<<"$out")"
  fi
  with=(env)

  # --- Linux text is UTF-8, printed in the locale's character set: UTF-8 as it is, a set
  # without the character (the C locale's ASCII) with "?" for it. Before, UTF-8 names were read
  # as code page 1252 ("Disco AÃ±o").
  mkdir -p "$work/Disco Año/Windows" "$work/WINDOWS"
  with=(env LC_ALL=C.UTF-8 "windir=$work/Disco Año/Windows")
  check utf8-path 0 "^Volume: .* \(windir is $work/Disco Año/Windows\)\$" --details
  with=(env LC_ALL=C "windir=$work/Disco Año/Windows")
  check ascii-locale 0 "^Volume: .* \(windir is $work/Disco A\?o/Windows\)\$" --details
  with=(env LC_ALL=C)
  check ascii-locale-error 2 "^tavrel: unknown option '--C\?digo' \(try --help\)\$" --Código

  # --- In a locale whose character set is not UTF-8, names and arguments are read in that set
  # and printed back in it: an EUC-JP folder and argument under ja_JP.eucJP come out as the same
  # bytes. (Before, they were read as UTF-8 and printed as "?".) The locale is compiled into a
  # folder of the test's own, as the machine need not have it.
  mkdir -p "$work/locales"
  if localedef -i ja_JP -f EUC-JP "$work/locales/ja_JP.eucJP" 2>/dev/null; then
    nihongo=$'\xc6\xfc\xcb\xdc\xb8\xec'  # 日本語 in EUC-JP
    mkdir -p "$work/$nihongo/Windows"
    eucjp=(env LOCPATH="$work/locales" LC_ALL=ja_JP.eucJP)
    out="$("${eucjp[@]}" "windir=$work/$nihongo/Windows" "${program[@]}" --details 2>&1)"
    want="(windir is $work/$nihongo/Windows)"
    if LC_ALL=C grep -qF -- "$want" <<<"$out"; then
      ok eucjp-path
    else
      failed eucjp-path "no line '$want':" "$(cat -A <<<"$out")"
    fi
    out="$("${eucjp[@]}" "${program[@]}" "--$nihongo" 2>&1)"
    want="tavrel: unknown option '--$nihongo' (try --help)"
    if [ "$out" = "$want" ]; then
      ok eucjp-argument
    else
      failed eucjp-argument "not '$want':" "$(cat -A <<<"$out")"
    fi
  else
    echo "skip eucjp-path, eucjp-argument: localedef cannot make ja_JP.eucJP here"
  fi

  # --- --details says what happened to the folder.
  with=(env "windir=$work/no such/WINDOWS")
  check details-missing 0 "^File system: +unknown \(the folder does not exist\)\$" --details
  # A relative windir: shown as the folder it names from here, with a note that it depends on it.
  with=(env -C "$work" windir=WINDOWS)
  check details-relative 0 "^Volume: .* \(windir is WINDOWS, here $work/WINDOWS\)\$" --details
  check details-relative-note 0 "^Note: windir is a relative path" --details
  with=(env)

  # --- The host name as the system has it (UTF-8, controls escaped), in a private UTS
  # namespace where the test may rename the host. Names of 63 and 64 bytes, the longest Linux
  # allows, give their first 15 like any other. (Before, a 64-byte name gave an empty line.)
  if unshare --uts --map-root-user true 2>/dev/null; then
    long63="$(printf 'x%.0s' {1..63})"
    long64="host-name.$(printf 'y%.0s' {1..54})"
    long64b="$(printf 'z%.0s' {1..64})"
    # (The kernel ends a host name written to /proc at a newline: a tab stands in for one.)
    for name in "señor-pc" $'evil\e[2J\tline' "$long63" "$long64" "$long64b"; do
      line1="$(unshare --uts --map-root-user sh -c 'printf %s "$1" >/proc/sys/kernel/hostname &&
        shift && exec env LC_ALL=C.UTF-8 "$@" --report' sh "$name" "${program[@]}" | head -n 1)"
      case "$name" in
        señor-pc) want="Computer Name: señor-pc" ;;
        "$long63") want="Computer Name: ${long63:0:15}" ;;
        "$long64") want="Computer Name: host-name" ;;
        "$long64b") want="Computer Name: ${long64b:0:15}" ;;
        *) want='Computer Name: evil\x1B[2J\tline' ;;
      esac
      if [ "$line1" = "$want" ]; then
        ok "report-host-name ($want)"
      else
        failed "report-host-name" "line 1 is not '$want':" "$(cat -A <<<"$line1")"
      fi
    done
  else
    echo "skip report-host-name: this system gives an unprivileged user no UTS namespace"
  fi

  # --- A volume with no device behind it: --details says why on the line of how the serial was
  # read, for a tmpfs and for a bind mount of one, made in a private mount namespace. (Before,
  # only "nothing: no serial could be read".)
  if unshare --mount --map-root-user true 2>/dev/null; then
    mkdir -p "$work/memory" "$work/bound"
    out="$(unshare --mount --map-root-user sh -c 'mount -t tmpfs tavrel "$1" && mkdir "$1/sub" &&
      mount --bind "$1/sub" "$2" && shift 2 && windir="$0/memory" "$@" --details &&
      windir="$0/bound" "$@" --details' "$work" "$work/memory" "$work/bound" "${program[@]}" 2>&1)"
    want="Read with:    nothing: tmpfs keeps its files in memory, with no device to read a serial from"
    if [ "$(grep -cxF -- "$want" <<<"$out")" = 2 ]; then
      ok details-no-device
    else
      failed details-no-device "not twice '$want':" "$out"
    fi
  else
    echo "skip details-no-device: this system gives an unprivileged user no mount namespace"
  fi
fi

finish
