#!/usr/bin/env bash
# Writes the fuzzers' seed inputs from what a Linux build made: the program's version block and
# the test fixtures' blocks (as bare blocks and inside small ELF objects of both word sizes and
# byte orders), the main window's stored description, the os-release fixtures and this system's
# os-release and mount table.
# Usage: fuzz/make-seeds.sh LINUX_BUILD_DIR OUT_DIR
set -euo pipefail
build="$1"
out="$2"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
blocks="$out/fuzz_version_block"
descriptions="$out/fuzz_description"
releases="$out/fuzz_os_release"
mounts="$out/fuzz_mountinfo"
rm -rf "$blocks" "$descriptions" "$releases" "$mounts"
mkdir -p "$blocks" "$descriptions" "$releases" "$mounts"

# A generated .inc file ("0x12,0x34,...") as raw bytes.
inc_bytes() { grep -o '0x[0-9a-fA-F][0-9a-fA-F]' "$1" | sed 's/^0x/\\x/' | tr -d '\n' | xargs -0 printf '%b'; }
# A seed of the version-block fuzzer: the path's length, the path, then the bytes of FILE.
block_seed() {
  local path="$1" file="$2" seed="$3"
  { printf "\\x$(printf '%02x' ${#path})"; printf '%s' "$path"; cat "$file"; } >"$seed"
}

incs=("$build/generated/version.inc" "$build"/tests/unit/fixtures/*.inc)
for inc in "${incs[@]}"; do
  [ -f "$inc" ] || { echo "make-seeds: $inc is missing; build the linux preset first" >&2; exit 1; }
  name="$(basename "$inc" .inc)"
  inc_bytes "$inc" >"$out/$name.bin"
  block_seed '\VarFileInfo\Translation' "$out/$name.bin" "$blocks/$name-translation"
  block_seed 'StringFileInfo\040904E4\CompanyName' "$out/$name.bin" "$blocks/$name-company"
  block_seed '\' "$out/$name.bin" "$blocks/$name-fixed"
  # The block in the section the Linux program carries it in, as clang compiles it for each
  # kind of ELF file.
  for target in x86_64-linux-gnu i686-linux-gnu powerpc-linux-gnu powerpc64-linux-gnu; do
    mkdir -p "$out/include-$name"
    cp "$inc" "$out/include-$name/version.inc"
    clang++ --target="$target" -std=c++20 -c -I "$out/include-$name" \
      "$source_dir/resources/VersionSection.cpp" -o "$out/$name-$target.o"
    block_seed 'StringFileInfo\040904E4\Comments' "$out/$name-$target.o" "$blocks/$name-elf-$target"
  done
done

cp "$build/generated/TForm1.form" "$descriptions/TForm1.form"
printf '%s\n' 'object Form9: TForm9' '  Caption = "Say \"C\xc3\xb3digo\" \\ done"' '' '  Left = -12' \
  '# a comment' 'object Label1: TLabel' '  Font.Style = [fsBold, fsUnderline]' '  Font.Style = []' \
  '  OnClick = Label1Click' | sed 's/\\xc3\\xb3/\xc3\xb3/' >"$descriptions/values"
printf 'object Form1: TForm1\n  Caption = "\xe2\x82\xac \xc2\x81 \xc3\xbf"\r\n\tTop = 9223372036854775807\n' \
  >"$descriptions/text"

cp "$source_dir"/tests/data/os-release/* "$releases/"
for file in /etc/os-release /usr/lib/os-release; do
  if [ -f "$file" ]; then cp "$file" "$releases/system-$(basename "$(dirname "$file")")"; fi
done
cp /proc/self/mountinfo "$mounts/system"
{ echo /media/Windows\ Disk/x; printf '%s\n' \
  '36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue' \
  '40 36 8:17 / /media/Windows\040Disk rw shared:2 - vfat /dev/sdb1 rw' \
  '41 36 0:50 / /media/Windows\040Disk rw - tmpfs \134x rw'; } >"$mounts/spaces"
