#!/usr/bin/env bash
# Start-up benchmark: the program against the same window written directly in the toolkit, on
# Linux and under Wine, each comparison measured as alternating pairs of the two programs alone.
# Usage: bench/run.sh [PAIRS]    PAIRS measured pairs of each comparison (default 21), after one
#                                discarded warm-up pair; the order alternates, A B then B A.
#        bench/run.sh --interference [PAIRS]
#                                what falls on a program from the run before it and from a Wine
#                                session beside it: the direct Qt window in those conditions,
#                                each against the window alone (see bench/README.md).
# Needs the linux preset built and the Windows preset of the width this machine runs (win32 where
# 32-bit Wine runs, else win64); builds its own reference programs into build/bench-linux and
# build/bench-<width>, runs everything on an Xvfb of its own and, for the Windows programs only, a
# persistent Wine server on a Wine prefix of its own (build/bench-<width>/wineprefix). Prints
# Markdown tables, naming the Windows width it measured; raw figures go to build/bench-results.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
interference=0
if [ "${1:-}" = --interference ]; then
  interference=1
  shift
fi
pairs="${1:-21}"
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: bench/run.sh [--interference] [PAIRS]" >&2
  exit 2
}

title="Generador de Códigos"
linux_program="$root/build/linux/tavrel"
# The 32-bit program is the one users get; where this machine cannot run it, the 64-bit one.
windows_preset=win32
toolchain="$root/cmake/mingw-i686.cmake"
why=""
if [ ! -x "$root/build/win32/wine-run.sh" ]; then
  why="build/win32 is not built"
elif ! check="$("$root/build/win32/wine-run.sh" --check 2>&1)"; then
  why="$check"
fi
if [ -n "$why" ]; then
  echo "bench: measuring the 64-bit Windows program: $why" >&2
  windows_preset=win64
  toolchain="$root/cmake/mingw-x86_64.cmake"
fi
windows_program="$root/build/$windows_preset/Tavrel.exe"
wine_run="$root/build/$windows_preset/wine-run.sh"
bench_linux="$root/build/bench-linux"
bench_win32="$root/build/bench-$windows_preset"
results="$root/build/bench-results"
[ "$interference" -eq 0 ] || results="$results/interference"
probe="$bench_linux/startup-probe"

for file in "$linux_program" "$windows_program" "$wine_run"; do
  [ -e "$file" ] || { echo "bench: $file is missing; build both presets first" >&2; exit 1; }
done

echo "bench: building the reference programs" >&2
# The same build types, compilers and protections as the presets (bench/CMakeLists.txt).
cmake -S "$root/bench" -B "$bench_linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_linux" -j2 >/dev/null
cmake -S "$root/bench" -B "$bench_win32" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$bench_win32" -j2 >/dev/null

# Only this mode's own figures go; the other mode keeps its folder.
rm -rf "$results/output" "$results/programs" "$results/raw" "$results/table.md" \
  "$results/interference.md"
mkdir -p "$results/output" "$results/programs" "$results/raw"
# Copies of the programs, so that a rebuild of build/linux or build/win32 during the run can neither
# change nor remove what is measured.
cp "$linux_program" "$windows_program" "$results/programs/"
# The Linux program loads its window and printing modules from its own folder.
cp "$(dirname "$linux_program")"/tavrel-*.so "$results/programs/"
linux_program="$results/programs/$(basename "$linux_program")"
windows_program="$results/programs/$(basename "$windows_program")"
state="$(mktemp -d)"
xvfb_pid=""
wineserver_pid=""
keeper_pid=""
export WINEPREFIX="$bench_win32/wineprefix"

# Ends a process this script started: TERM, then KILL after ten seconds; reaps it.
stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

stop_wine() {
  stop_pid "$keeper_pid"
  keeper_pid=""
  if [ -n "$wineserver_pid" ]; then
    # Ends the services the first Wine program started in this prefix; the server goes below.
    "$wine_run" --wineserver -k 2>/dev/null || true
    stop_pid "$wineserver_pid"
    wineserver_pid=""
  fi
}

cleanup() {
  stop_wine
  stop_pid "$xvfb_pid"
  rm -rf "$state"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# An Xvfb of our own with no window manager: windows map as soon as their program asks. Xvfb picks
# a free display number itself and writes it to the descriptor it is given, here a pipe that the
# read below waits on. -noreset: by default the server resets itself whenever its last client
# leaves, which here is after every run, and the next connection waits for that (about 90 ms of
# the server's work on this machine); a desktop's server, which always has clients, never does.
mkfifo "$state/displayfd"
setsid Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$state/displayfd" \
  >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 30 display <"$state/displayfd" || true
[ -n "$display" ] || { echo "bench: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
# Both Qt programs take the same path to the X display.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -m 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime"

# A persistent Wine server, so that no run pays for starting one; started only for the Windows
# programs, after the Linux ones: its prefix's services and desktop are X clients of the same
# server and wake up at every window, which fell on the Linux programs' figures when they ran
# beside it. The first call creates the prefix when it is missing, which takes a while; the server
# is up once the process that wine-run.sh became is the server and holds its socket.
start_wine() {
  echo "bench: starting the Wine server (a new prefix takes a minute)" >&2
  setsid "$wine_run" --server >"$state/wineserver.log" 2>&1 &
  wineserver_pid=$!
  server_ready() {
    [[ "$(readlink "/proc/$wineserver_pid/exe" 2>/dev/null)" == *wineserver* ]] || return 1
    local fd
    for fd in "/proc/$wineserver_pid/fd"/*; do
      [[ "$(readlink "$fd" 2>/dev/null)" == socket:* ]] && return 0
    done
    return 1
  }
  for _ in $(seq 1 1800); do
    server_ready && break
    kill -0 "$wineserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! server_ready; then
    echo "bench: the Wine server did not start" >&2
    cat "$state/wineserver.log" >&2
    exit 1
  fi
  # The first program starts the prefix's services, which then stay with the server.
  "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Wine ends a desktop's explorer.exe a second after the desktop's last program; a program that
  # stays keeps it, so that no run waits for a new one.
  "$wine_run" "$bench_win32/desktop-keeper.exe" </dev/null >"$state/keeper.log" 2>&1 &
  keeper_pid=$!
}

# What the gaps are made of: the shared libraries the program and its window module need beyond
# the direct Qt window's, loaded into that window; and the program's own, without the modules,
# loaded into a program that does nothing (the floor of `--code`).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u; }
window_module="$(dirname "$linux_program")/tavrel-window.so"
extra_libraries="$(comm -23 <(cat <(needed "$linux_program") <(needed "$window_module") | sort -u) \
  <(needed "$bench_linux/same-window-qt") | paste -sd' ')"
all_libraries="$(needed "$linux_program" | paste -sd' ')"

# How the probe runs each case. Before the clock starts it waits for the X server (and, for the
# Windows programs, the Wine server and every process of the prefix) to go quiet, and it returns
# only once the program and every process it started have ended. LD_PRELOAD reaches the program
# through the probe, which starts it with its own environment.
run_case() {
  local out="$results/output/$1"
  local settle=(--settle "$xvfb_pid")
  local window=(--title "$title")
  case "$1" in
    *.exe) settle+=(--settle "$wineserver_pid" --settle-env "WINEPREFIX=$WINEPREFIX") ;;
  esac
  case "$1" in
    tavrel) "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$linux_program" ;;
    tavrel-code) "$probe" "${settle[@]}" --output "$out" -- "$linux_program" --code ;;
    same-window-qt | same-window-qt-lazy | minimal-qt)
      "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$bench_linux/$1" ;;
    same-window-qt-libraries)
      LD_PRELOAD="$extra_libraries" "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- \
        "$bench_linux/same-window-qt" ;;
    statfs-code | statfs-code-static)
      "$probe" "${settle[@]}" --output "$out" -- "$bench_linux/$1" ;;
    nothing-libraries)
      LD_PRELOAD="$all_libraries" "$probe" "${settle[@]}" --output "$out" -- /bin/true ;;
    Tavrel.exe) "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$wine_run" "$windows_program" ;;
    *.exe) "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$wine_run" "$bench_win32/$1" ;;
    # The interference cases: the direct Qt window right after another run, without waiting
    # for the X server to go quiet (as the benchmark used to run), or alone, with no Wine
    # session, or beside a Wine session that is idle or may still be busy.
    after-tavrel | after-preload | after-itself)
      local before=("$linux_program")
      [ "$1" != after-preload ] || before=(env LD_PRELOAD="$all_libraries" /bin/true)
      [ "$1" != after-itself ] || before=("$bench_linux/same-window-qt")
      local ask=(--output /dev/null)
      [ "$1" = after-preload ] || ask+=("${window[@]}")
      "$probe" "${ask[@]}" --settle "$xvfb_pid" -- "${before[@]}" >/dev/null
      "$probe" "${window[@]}" --output "$out" -- "$bench_linux/same-window-qt" ;;
    alone)
      stop_wine
      "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$bench_linux/same-window-qt" ;;
    beside-wine | beside-quiet-wine)
      [ -n "$wineserver_pid" ] || start_wine
      [ "$1" = beside-wine ] || settle+=(--settle "$wineserver_pid" --settle-env "WINEPREFIX=$WINEPREFIX")
      "$probe" "${window[@]}" "${settle[@]}" --output "$out" -- "$bench_linux/same-window-qt" ;;
    *) echo "bench: no case $1" >&2; return 1 ;;
  esac
}

# One comparison: the two cases run alone, one after the other, A B in odd pairs and B A in even
# ones, after a warm-up pair that is not counted. Each line of raw/<comparison>.txt:
#   <pair> <case> <milliseconds> <peak KiB> <milliseconds waited for quiet>
compare() {
  local comparison="$1" a="$2" b="$3"
  local raw="$results/raw/$comparison.txt"
  : >"$raw"
  echo -n "bench: $comparison ($a against $b) " >&2
  for pair in $(seq 0 "$pairs"); do
    local order=("$a" "$b")
    [ $((pair % 2)) -eq 1 ] || order=("$b" "$a")
    for name in "${order[@]}"; do
      # Not in a subshell: a case may start or stop the Wine session.
      if ! run_case "$name" >"$state/figures"; then
        echo "bench: $name failed in pair $pair (its output: $results/output/$name)" >&2
        exit 1
      fi
      [ "$pair" -eq 0 ] || echo "$pair $name $(cat "$state/figures")" >>"$raw"
    done
    echo -n "." >&2
  done
  echo >&2
}

# "p25 median p75" of the numbers on standard input.
quartiles() {
  sort -g | awk '{ v[NR] = $1 }
    function at(q,   pos, lo) { pos = 1 + (NR - 1) * q; lo = int(pos);
                               return lo >= NR ? v[NR] : v[lo] + (pos - lo) * (v[lo + 1] - v[lo]) }
    END { if (NR == 0) print "nan nan nan"; else printf "%.6g %.6g %.6g\n", at(0.25), at(0.5), at(0.75) }'
}
# One column (3 = milliseconds, 4 = KiB) of one case of a comparison.
figures_of() { awk -v name="$2" -v column="$3" '$2 == name { print $column }' "$results/raw/$1.txt"; }
# The ratio A/B of each pair of a comparison, for one column.
pair_ratios() {
  awk -v a="$2" -v b="$3" -v column="$4" '
    $2 == a { va[$1] = $column } $2 == b { vb[$1] = $column }
    END { for (p in va) if ((p in vb) && vb[p] > 0) print va[p] / vb[p] }' "$results/raw/$1.txt"
}

# A row of the goals table: label, comparison, its cases A and B, column, goal ratio (or "—").
row() {
  local label="$1" comparison="$2" a="$3" b="$4" column="$5" goal="$6"
  read -r a25 a50 a75 <<<"$(figures_of "$comparison" "$a" "$column" | quartiles)"
  read -r b25 b50 b75 <<<"$(figures_of "$comparison" "$b" "$column" | quartiles)"
  read -r r25 r50 r75 <<<"$(pair_ratios "$comparison" "$a" "$b" "$column" | quartiles)"
  awk -v label="$label" -v column="$column" -v goal="$goal" \
    -v a25="$a25" -v a50="$a50" -v a75="$a75" -v b25="$b25" -v b50="$b50" -v b75="$b75" \
    -v r25="$r25" -v r50="$r50" -v r75="$r75" 'BEGIN {
      if (column == 3) { unit = " ms"; f = 1 } else { unit = " MiB"; f = 1 / 1024 }
      ours = sprintf("%.1f" unit " (%.1f–%.1f)", a50 * f, a25 * f, a75 * f)
      ref = sprintf("%.1f" unit " (%.1f–%.1f)", b50 * f, b25 * f, b75 * f)
      ratio = sprintf("%.3f× (%.3f–%.3f)", r50, r25, r75)
      met = goal == "—" ? "—" : r50 <= goal + 0 ? "yes" : "**no**"
      printf "| %s | %s | %s | %s | %s | %s |\n", label, ours, ref, ratio,
             goal == "—" ? "—" : sprintf("≤ %.2f×", goal), met
    }'
}

if [ "$interference" -eq 1 ]; then
  echo "bench: $pairs pairs of each condition against the direct Qt window alone" >&2
  compare after-tavrel after-tavrel alone
  compare after-preload after-preload alone
  compare after-itself after-itself alone
  compare beside-quiet-wine beside-quiet-wine alone
  compare beside-wine beside-wine alone
  {
    echo "| the direct Qt window | start | alone | ratio: median of the pairs (quartiles) | peak memory | alone |"
    echo "| --- | --- | --- | --- | --- | --- |"
    for condition in after-tavrel after-preload after-itself beside-quiet-wine beside-wine; do
      read -r a25 a50 a75 <<<"$(figures_of "$condition" "$condition" 3 | quartiles)"
      read -r b25 b50 b75 <<<"$(figures_of "$condition" alone 3 | quartiles)"
      read -r r25 r50 r75 <<<"$(pair_ratios "$condition" "$condition" alone 3 | quartiles)"
      read -r _ akib _ <<<"$(figures_of "$condition" "$condition" 4 | quartiles)"
      read -r _ bkib _ <<<"$(figures_of "$condition" alone 4 | quartiles)"
      awk -v c="$condition" -v a25="$a25" -v a50="$a50" -v a75="$a75" -v b25="$b25" -v b50="$b50" \
        -v b75="$b75" -v r25="$r25" -v r50="$r50" -v r75="$r75" -v ak="$akib" -v bk="$bkib" 'BEGIN {
        printf "| %s | %.1f ms (%.1f–%.1f) | %.1f ms (%.1f–%.1f) | %.3f× (%.3f–%.3f) | %.1f MiB | %.1f MiB |\n",
               c, a50, a25, a75, b50, b25, b75, r50, r25, r75, ak / 1024, bk / 1024 }'
    done
    echo
    echo "Medians of $pairs alternating pairs; $(date -u +%Y-%m-%d), load average" \
      "$(cut -d' ' -f1-3 /proc/loadavg) at the end."
  } | tee "$results/interference.md"
  exit 0
fi

echo "bench: $pairs pairs of each comparison on Linux (no Wine running)" >&2
compare window tavrel same-window-qt
compare qt-floor minimal-qt same-window-qt
compare qt-libraries same-window-qt-libraries same-window-qt
compare qt-binding same-window-qt-lazy same-window-qt
compare code-dynamic tavrel-code statfs-code
compare code-static tavrel-code statfs-code-static
compare code-window tavrel-code minimal-qt
compare code-libraries nothing-libraries statfs-code

start_wine
echo "bench: $pairs pairs of each comparison under Wine" >&2
compare wine-window Tavrel.exe same-window-win32.exe
compare wine-floor minimal-win32-manifest.exe same-window-win32.exe
compare wine-floor-plain minimal-win32.exe same-window-win32.exe
compare wine-shell minimal-win32-imports.exe minimal-win32-manifest.exe
compare wine-version same-window-win32-version.exe same-window-win32.exe
stop_wine

exe_bytes="$(stat -c %s "$windows_program")"
same_exe_bytes="$(stat -c %s "$bench_win32/same-window-win32.exe")"
{
  echo "| measurement | Tavrel | reference | ratio: median of the pairs (quartiles) | goal | met |"
  echo "| --- | --- | --- | --- | --- | --- |"
  row "Linux: start → window mapped, against the window written directly in Qt" \
    window tavrel same-window-qt 3 1.05
  row "Linux: peak memory, against the window written directly in Qt" \
    window tavrel same-window-qt 4 1.05
  row "Wine: start → window mapped, against the window written directly in Win32" \
    wine-window Tavrel.exe same-window-win32.exe 3 1.05
  row "Wine: peak memory, against the window written directly in Win32" \
    wine-window Tavrel.exe same-window-win32.exe 4 1.03
  row "\`tavrel --code\` start → exit, against the same query in C (dynamically linked)" \
    code-dynamic tavrel-code statfs-code 3 1.5
  row "\`tavrel --code\` start → exit, against the same query in C (static)" \
    code-static tavrel-code statfs-code-static 3 —
  row "\`tavrel --code\` start → exit, against the minimal Qt window's start" \
    code-window tavrel-code minimal-qt 3 0.10
  # The size goal is the 32-bit program's, the one users get.
  awk -v b="$exe_bytes" -v m="$same_exe_bytes" -v w="$windows_preset" 'BEGIN {
    printf "| Tavrel.exe (%s) size, against the window written directly | %.1f KiB (%d bytes) | %.1f KiB | %.2f× | %s | %s |\n",
           w, b / 1024, b, m / 1024, b / m, w == "win32" ? "≤ 200 KiB" : "—",
           w != "win32" ? "—" : b <= 200 * 1024 ? "yes" : "**no**" }'
  echo
  echo "Where the gaps come from (each row its own pairs; A against B):"
  echo
  echo "| A | B | start: A, B, ratio | peak memory: A, B, ratio |"
  echo "| --- | --- | --- | --- |"
  part() {
    local a_label="$1" b_label="$2" comparison="$3" a="$4" b="$5"
    read -r _ ams _ <<<"$(figures_of "$comparison" "$a" 3 | quartiles)"
    read -r _ bms _ <<<"$(figures_of "$comparison" "$b" 3 | quartiles)"
    read -r _ rms _ <<<"$(pair_ratios "$comparison" "$a" "$b" 3 | quartiles)"
    read -r _ akib _ <<<"$(figures_of "$comparison" "$a" 4 | quartiles)"
    read -r _ bkib _ <<<"$(figures_of "$comparison" "$b" 4 | quartiles)"
    read -r _ rkib _ <<<"$(pair_ratios "$comparison" "$a" "$b" 4 | quartiles)"
    awk -v al="$a_label" -v bl="$b_label" -v ams="$ams" -v bms="$bms" -v rms="$rms" \
      -v akib="$akib" -v bkib="$bkib" -v rkib="$rkib" 'BEGIN {
      printf "| %s | %s | %.1f ms, %.1f ms, %.3f× | %.1f MiB, %.1f MiB, %.3f× |\n",
             al, bl, ams, bms, rms, akib / 1024, bkib / 1024, rkib }'
  }
  part "Linux: minimal Qt window (one line edit)" "direct Qt window" qt-floor minimal-qt same-window-qt
  part "Linux: direct Qt window with the program's other libraries loaded ($extra_libraries)" \
    "direct Qt window" qt-libraries same-window-qt-libraries same-window-qt
  part "Linux: direct Qt window, symbols bound lazily" "direct Qt window (bound at start-up, as the program)" \
    qt-binding same-window-qt-lazy same-window-qt
  part "Linux: a program that does nothing, with the libraries tavrel links loaded ($all_libraries)" \
    "the query in C" code-libraries nothing-libraries statfs-code
  part "Wine: minimal Win32 window with the program's manifest" "direct Win32 window" \
    wine-floor minimal-win32-manifest.exe same-window-win32.exe
  part "Wine: minimal Win32 window without a manifest" "direct Win32 window" \
    wine-floor-plain minimal-win32.exe same-window-win32.exe
  part "Wine: minimal Win32 window with the manifest and a shell32 import" \
    "minimal Win32 window with the manifest" wine-shell minimal-win32-imports.exe \
    minimal-win32-manifest.exe
  part "Wine: direct Win32 window that also reads its version resource through version.dll" \
    "direct Win32 window" wine-version same-window-win32-version.exe same-window-win32.exe
  echo
  echo "Medians of $pairs alternating pairs after one warm-up pair, quartiles in brackets;" \
    "$(date -u +%Y-%m-%d), $(nproc) cores ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1))," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; Qt $(qmake6 -query QT_VERSION 2>/dev/null ||
      echo '?'), $("$wine_run" --version); the Windows program measured is the" \
    "$windows_preset build (build/$windows_preset/Tavrel.exe)."
} | tee "$results/table.md"
