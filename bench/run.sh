#!/usr/bin/env bash
# Start-up benchmark: the program against minimal reference windows, on Linux and under Wine.
# Usage: bench/run.sh [RUNS]     RUNS measured runs of each program (default 15), after one
#                                discarded warm-up round.
# Needs the linux preset built and the Windows preset of the width this machine runs (win32 where
# 32-bit Wine runs, else win64); builds its own reference programs into build/bench-linux and
# build/bench-<width>, runs everything on an Xvfb of its own and, for the Windows programs, a
# persistent Wine server on a Wine prefix of its own (build/bench-<width>/wineprefix). Prints a
# Markdown table, naming the Windows width it measured; raw figures go to build/bench-results.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/run.sh [RUNS]" >&2; exit 2; }

title="Generador de Códigos"
linux_program="$root/build/linux/tavrel"
# The 32-bit program is the one users get; where this machine cannot run it, the 64-bit one.
windows_preset=win32
toolchain="$root/cmake/mingw-i686.cmake"
if ! why="$("$root/build/win32/wine-run.sh" --check 2>&1)"; then
  echo "bench: measuring the 64-bit Windows program: $why" >&2
  windows_preset=win64
  toolchain="$root/cmake/mingw-x86_64.cmake"
fi
windows_program="$root/build/$windows_preset/Tavrel.exe"
wine_run="$root/build/$windows_preset/wine-run.sh"
bench_linux="$root/build/bench-linux"
bench_win32="$root/build/bench-$windows_preset"
results="$root/build/bench-results"
probe="$bench_linux/startup-probe"
minimal_qt="$bench_linux/minimal-qt"
minimal_win32="$bench_win32/minimal-win32.exe"
# The Windows reference: the minimal window with the program's manifest (common controls 6).

for file in "$linux_program" "$windows_program" "$wine_run"; do
  [ -e "$file" ] || { echo "bench: $file is missing; build both presets first" >&2; exit 1; }
done

echo "bench: building the reference programs" >&2
# The same build types and compilers as the presets; the Windows flags come from bench/CMakeLists.txt.
cmake -S "$root/bench" -B "$bench_linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_linux" -j2 >/dev/null
cmake -S "$root/bench" -B "$bench_win32" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$bench_win32" -j2 >/dev/null

rm -rf "$results"
mkdir -p "$results/output" "$results/programs"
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

stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$keeper_pid"
  if [ -n "$wineserver_pid" ]; then
    # Ends the services the first Wine program started in this prefix; the server goes below.
    "$wine_run" --wineserver -k 2>/dev/null || true
    stop_pid "$wineserver_pid"
  fi
  stop_pid "$xvfb_pid"
  rm -rf "$state"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# An Xvfb of our own with no window manager: windows map as soon as their program asks. Xvfb picks
# a free display number itself and writes it to the descriptor it is given.
exec 3>"$state/displayfd"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 300); do [ -s "$state/displayfd" ] && break; sleep 0.1; done
[ -s "$state/displayfd" ] || { echo "bench: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
display=":$(tr -d '[:space:]' <"$state/displayfd")"
export DISPLAY="$display"
# Both Qt programs take the same path to the X display.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -m 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime"

# A persistent Wine server, so that no run pays for starting one. The first call creates the
# prefix when it is missing, which takes a while; the server is up once the process that
# wine-run.sh became is the server and holds its socket.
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

# What the start-up gaps are made of: the shared libraries the program and its window module need
# beyond the minimal Qt window's, loaded into the minimal window; and the program's own, without
# the modules, loaded into a program that does nothing (the floor of `--code`).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u; }
window_module="$(dirname "$linux_program")/tavrel-window.so"
extra_libraries="$(comm -23 <(cat <(needed "$linux_program") <(needed "$window_module") | sort -u) \
  <(needed "$minimal_qt") | paste -sd' ')"
all_libraries="$(needed "$linux_program" | paste -sd' ')"

# Each case: name, then how the probe runs it. All of a platform's cases run in one round, their
# order rotating from round to round, so that drift in the machine's load hits them alike.
# LD_PRELOAD reaches the program through the probe, which starts it with its own environment.
linux_cases=(tavrel minimal-qt tavrel-code minimal-qt-libraries nothing-libraries)
wine_cases=(Tavrel.exe minimal-win32-manifest.exe minimal-win32.exe minimal-win32-imports.exe)
run_case() {
  local out="$results/output/$1"
  case "$1" in
    tavrel) "$probe" --title "$title" --output "$out" -- "$linux_program" ;;
    minimal-qt) "$probe" --title "$title" --output "$out" -- "$minimal_qt" ;;
    tavrel-code) "$probe" --output "$out" -- "$linux_program" --code ;;
    minimal-qt-libraries)
      LD_PRELOAD="$extra_libraries" "$probe" --title "$title" --output "$out" -- "$minimal_qt" ;;
    nothing-libraries) LD_PRELOAD="$all_libraries" "$probe" --output "$out" -- /bin/true ;;
    Tavrel.exe) "$probe" --title "$title" --output "$out" -- "$wine_run" "$windows_program" ;;
    minimal-win32.exe) "$probe" --title "$title" --output "$out" -- "$wine_run" "$minimal_win32" ;;
    minimal-win32-manifest.exe | minimal-win32-imports.exe)
      "$probe" --title "$title" --output "$out" -- "$wine_run" "$bench_win32/$1" ;;
  esac
}

measure() {
  local cases=("$@")
  local count=${#cases[@]}
  for round in $(seq 0 "$runs"); do
    for k in $(seq 0 $((count - 1))); do
      local name="${cases[$(((k + round) % count))]}"
      local figures
      if ! figures="$(run_case "$name")"; then
        echo "bench: $name failed in round $round (its output: $results/output/$name)" >&2
        exit 1
      fi
      # Round 0 warms the caches (and Wine's prefix) and is not counted.
      [ "$round" -eq 0 ] || echo "$name $round $figures" >>"$results/raw.txt"
    done
    echo -n "." >&2
  done
  echo >&2
}

echo "bench: $runs rounds on Linux" >&2
measure "${linux_cases[@]}"
echo "bench: $runs rounds under Wine" >&2
measure "${wine_cases[@]}"

# Quartiles of one column of one case: "p25 median p75".
quartiles() {
  awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$results/raw.txt" | sort -g |
    awk '{ v[NR] = $1 }
         function at(q,   pos, lo) { pos = 1 + (NR - 1) * q; lo = int(pos);
                                    return lo >= NR ? v[NR] : v[lo] + (pos - lo) * (v[lo + 1] - v[lo]) }
         END { printf "%.6g %.6g %.6g\n", at(0.25), at(0.5), at(0.75) }'
}

# One row: label, the two cases, the column (3 = milliseconds, 4 = KiB), target ratio, "<=".
row() {
  local label="$1" ours="$2" reference="$3" column="$4" target="$5"
  read -r o25 o50 o75 <<<"$(quartiles "$ours" "$column")"
  read -r r25 r50 r75 <<<"$(quartiles "$reference" "$column")"
  awk -v label="$label" -v column="$column" -v target="$target" \
    -v o25="$o25" -v o50="$o50" -v o75="$o75" -v r25="$r25" -v r50="$r50" -v r75="$r75" 'BEGIN {
      if (column == 3) { unit = " ms"; f = 1; fmt = "%.1f" } else { unit = " MiB"; f = 1 / 1024; fmt = "%.1f" }
      ours = sprintf(fmt unit " (" fmt "–" fmt ")", o50 * f, o25 * f, o75 * f)
      ref = sprintf(fmt unit " (" fmt "–" fmt ")", r50 * f, r25 * f, r75 * f)
      ratio = o50 / r50
      printf "| %s | %s | %s | %.2f× | ≤ %.2f× | %s |\n", label, ours, ref, ratio, target,
             ratio <= target ? "yes" : "**no**"
    }'
}

# A row of the second table: label, case, reference case, and what the ratio is of.
part() {
  local label="$1" case="$2" reference="$3"
  read -r _ ms _ <<<"$(quartiles "$case" 3)"
  read -r _ kib _ <<<"$(quartiles "$case" 4)"
  read -r _ ref_ms _ <<<"$(quartiles "$reference" 3)"
  read -r _ ref_kib _ <<<"$(quartiles "$reference" 4)"
  awk -v label="$label" -v ms="$ms" -v kib="$kib" -v rms="$ref_ms" -v rkib="$ref_kib" 'BEGIN {
    printf "| %s | %.1f ms | %.2f× | %.1f MiB | %.2f× |\n", label, ms, ms / rms, kib / 1024, kib / rkib }'
}

exe_bytes="$(stat -c %s "$windows_program")"
minimal_exe_bytes="$(stat -c %s "$minimal_win32")"
{
  echo "| measurement | Tavrel | minimal reference | ratio | target | met |"
  echo "| --- | --- | --- | --- | --- | --- |"
  row "Linux: start → window mapped" tavrel minimal-qt 3 1.10
  row "Linux: peak memory (max RSS)" tavrel minimal-qt 4 1.08
  row "Wine: start → window mapped (reference with the program's manifest)" Tavrel.exe \
    minimal-win32-manifest.exe 3 1.10
  row "Wine: peak memory (max RSS) (reference with the program's manifest)" Tavrel.exe \
    minimal-win32-manifest.exe 4 1.05
  row "\`tavrel --code\` start → exit, against the minimal Qt window's start" tavrel-code minimal-qt 3 0.10
  # The size goal is the 32-bit program's, the one users get.
  awk -v b="$exe_bytes" -v m="$minimal_exe_bytes" -v w="$windows_preset" 'BEGIN {
    printf "| Tavrel.exe (%s) size | %.1f KiB (%d bytes) | %.1f KiB | — | %s | %s |\n",
           w, b / 1024, b, m / 1024, w == "win32" ? "≤ 200 KiB" : "—",
           w != "win32" ? "—" : b <= 200 * 1024 ? "yes" : "**no**" }'
  echo
  echo "Where the gaps come from (medians; ratios against the minimal window of the same platform):"
  echo
  echo "| run | start | ratio | peak memory | ratio |"
  echo "| --- | --- | --- | --- | --- |"
  part "Linux: minimal Qt window" minimal-qt minimal-qt
  part "Linux: minimal Qt window, with the other libraries of the program and its window module loaded ($extra_libraries)" \
    minimal-qt-libraries minimal-qt
  part "Linux: tavrel" tavrel minimal-qt
  part "Linux: a program that does nothing, with the libraries tavrel itself links loaded ($all_libraries)" \
    nothing-libraries minimal-qt
  part "Linux: \`tavrel --code\`" tavrel-code minimal-qt
  part "Wine: minimal Win32 window with the program's manifest (common controls 6)" \
    minimal-win32-manifest.exe minimal-win32-manifest.exe
  part "Wine: minimal Win32 window without a manifest" minimal-win32.exe minimal-win32-manifest.exe
  part "Wine: minimal Win32 window with the program's manifest and shell32" \
    minimal-win32-imports.exe minimal-win32-manifest.exe
  part "Wine: Tavrel.exe" Tavrel.exe minimal-win32-manifest.exe
  echo
  echo "Medians of $runs runs, quartiles in brackets; $(date -u +%Y-%m-%d), $(nproc) cores" \
    "($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)), load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg) at the end; Qt $(qmake6 -query QT_VERSION 2>/dev/null ||
      echo '?'), $("$wine_run" --version); the Windows program measured is the
    $windows_preset build (build/$windows_preset/Tavrel.exe)."
} | tee "$results/table.md"
