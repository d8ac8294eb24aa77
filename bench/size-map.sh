#!/usr/bin/env bash
# What takes the space in Tavrel.exe: builds the Windows program again with a linker map, in a
# tree of its own (build/bench-sizemap; build/win32 is not touched), and prints the bytes each
# output section and each linked object contributes, and who pulls in the big library pieces.
# Usage: bench/size-map.sh [TOP]     TOP objects to list (default 30)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
top="${1:-30}"
tree="$root/build/bench-sizemap"
map="$tree/Tavrel.map"

echo "size-map: building the Windows program with a linker map in $tree" >&2
# The preset's toolchain and build type; the map and its cross-reference table change nothing in
# the program itself.
cmake -S "$root" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=$map -Wl,--cref" >/dev/null
cmake --build "$tree" --target tavrel -j2 >/dev/null

exe="$tree/Tavrel.exe"
echo "Tavrel.exe: $(stat -c %s "$exe") bytes (build/win32/Tavrel.exe: $(stat -c %s "$root/build/win32/Tavrel.exe" 2>/dev/null || echo '?') bytes)"
echo

# The memory map lists every input section the link kept: its output section, its size and the
# object (or archive member) it came from. A long section name puts the rest on the next line.
awk -v top="$top" '
  function hex(s,   i, n, c) {
    n = 0; s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)); n = n * 16 + c - 1 }
    return n
  }
  function add(size, file) {
    if (out == ".bss" || size == 0) return  # no room in the file
    sub(/.*\//, "", file)
    if (file == "dll") file = "(base relocations made by the linker)"
    bySection[out] += size; byObject[file] += size; total += size
    if (out == ".eh_frame") unwind[file] += size
  }
  /^Linker script and memory map/ { inMap = 1; next }
  /^Cross Reference Table/ { inMap = 0 }
  !inMap { next }
  /^\.[^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+/ { out = $1; pending = 0; next }
  /^ [^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +[^ ]/ { add(hex($3), $4); pending = 0; next }
  /^ [^ ]+$/ { pending = 1; next }
  pending && /^ +0x[0-9a-f]+ +0x[0-9a-f]+ +[^ ]/ { add(hex($2), $3) }
  { pending = 0 }
  END {
    print "Bytes by output section (before file alignment):"
    for (s in bySection) printf "  %-10s %7d\n", s, bySection[s] | "sort -k2,2nr"
    close("sort -k2,2nr")
    printf "\nLargest of %d bytes by object (of which .eh_frame unwind tables):\n", total
    for (f in byObject) printf "  %7d %6d  %s\n", byObject[f], unwind[f], f | ("sort -nr | head -" top)
    close("sort -nr | head -" top)
  }' "$map"

# Who references the symbols that bring in the big library pieces, from the cross-reference
# table: a symbol's line names the object defining it, the indented lines below the ones using it.
echo
echo "Who pulls in the big library pieces (symbol: defined in <- referenced from):"
awk '
  BEGIN {
    n = split("__gnu_cxx::__verbose_terminate_handler()|__cxa_demangle|__mingw_vfprintf|" \
              "__mingw_vsnprintf|__mingw_vsprintf|std::__throw_length_error(char const*)|" \
              "std::logic_error::logic_error(char const*)|" \
              "std::runtime_error::runtime_error(std::__cxx11::basic_string|" \
              "std::invalid_argument::invalid_argument(std::__cxx11::basic_string|pthread_once|" \
              "__cxa_guard_acquire|__emutls_get_address", wanted, "|")
  }
  function short(f) { sub(/.*\//, "", f); return f }
  function flush() {
    if (current != "" && count > 0) printf "  %s: %s <-%s%s\n", current, def, refs, (count > 6 ? " (+" (count - 6) " more)" : "")
    current = ""
  }
  /^Cross Reference Table/ { inTable = 1; next }
  !inTable { next }
  /^[^ ]/ {
    flush()
    for (i = 1; i <= n; i++)
      if (index($0, wanted[i]) == 1) { current = wanted[i]; def = short($NF); refs = ""; count = 0 }
    next
  }
  current != "" && NF { refs = refs (count++ < 6 ? " " short($1) : "") }
  END { flush() }' "$map"
