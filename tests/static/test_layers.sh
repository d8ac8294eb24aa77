#!/usr/bin/env bash
# The layers stay layers: every #include in the program's sources names a header of the file's own
# layer or of a layer below it, as the build links them, and a system's backend code stays with
# that system. Tests and fuzzers are outside the layers: they include what they test.
#
# The layers are the folders platform/base, platform/formats, platform/os, platform/module,
# platform/forms, platform/print, fingerprint, exeinfo, ui and app, each built as the target
# tavrel_<layer>. What
# a layer may include is read from its CMakeLists.txt: itself and the layers its target links
# (target_link_libraries(tavrel_<layer> ...)), so the table lives in one place, the build:
#   base <- formats <- os <- module <- forms, print; fingerprint, exeinfo <- ui <- app.
# A system folder inside a layer (win32/, linux/, qt/, cups/, null/) is a backend:
# - code shared by every system never includes a backend's header;
# - a backend includes another backend of its own layer never, and one of a lower layer only when
#   it is for the same system (win32 for Windows; linux, qt and cups for Linux).
# Inside the forms layer the framework keeps an order of its own: components, then controls and
# forms (with their property tables and the loader) and the window backends, then the
# application that owns the forms; nothing includes a file above its own place.
# An include by a relative path ("../") is refused, as it would pass round these rules.
# Usage: test_layers.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
cd "$1"

layers=(base formats os module forms print fingerprint exeinfo ui app)

# Each helper sets REPLY, so that reading a few hundred includes starts no subshells.

# The folder of a layer.
folder_of() {
  case "$1" in
    base | formats | os | module | forms | print) REPLY="platform/$1" ;;
    *) REPLY="$1" ;;
  esac
}

# The layer of a project path (a source file or an include); "" for none.
layer_of() {
  local first="${1%%/*}" rest
  REPLY=""
  if [ "$first" = platform ]; then
    rest="${1#platform/}"
    first="${rest%%/*}"
  elif [ "$first" = "$1" ]; then
    return 0
  fi
  case " ${layers[*]} " in *" $first "*) REPLY="$first" ;; esac
}

# The system folder a path of layer $2 lies in ("" for the layer's shared code).
backend_of() {
  folder_of "$2"
  local rest="${1#"$REPLY"/}"
  REPLY=""
  case "$rest" in */*) REPLY="${rest%%/*}" ;; esac
}

# The system a system folder is for.
system_of() {
  case "$1" in
    win32) REPLY=windows ;;
    linux | qt | cups) REPLY=linux ;;
    *) REPLY="$1" ;;
  esac
}

# What each layer may include, from the build's own target links.
declare -A allowed
for layer in "${layers[@]}"; do
  folder_of "$layer"
  cmake_file="$REPLY/CMakeLists.txt"
  [ -f "$cmake_file" ] || die "no $cmake_file: the layers have moved; update this check"
  text="$(tr '\n' ' ' <"$cmake_file")"
  grep -q "add_library(tavrel_$layer " <<<"$text" ||
    die "$cmake_file builds no tavrel_$layer: the layers have moved; update this check"
  allowed[$layer]="$layer"
  for linked in $(grep -o "target_link_libraries(tavrel_$layer [^)]*)" <<<"$text" |
    grep -o 'tavrel_[a-z_]*' | sed 's/^tavrel_//' | sort -u); do
    layer_of "$linked/"
    if [ -n "$REPLY" ] && [ "$linked" != "$layer" ]; then
      allowed[$layer]+=" $linked"
    fi
  done
done
for layer in "${layers[@]}"; do echo "$layer may include: ${allowed[$layer]}"; done

# The forms framework's order: a file's place is its name's (a backend's is that of the controls),
# an unlisted header's is the lowest.
declare -A forms_place=([Component]=0 [Controls]=1 [ControlProperties]=1 [FormLoader]=1
  [Application]=2)
forms_place_of() {
  local name="${1##*/}"
  name="${name%.*}"
  REPLY="${forms_place[$name]:-0}"
  case "$1" in platform/forms/*/*) REPLY=1 ;; esac
}

sources=()
for layer in "${layers[@]}"; do
  folder_of "$layer"
  while IFS= read -r file; do sources+=("$file"); done < <(
    find "$REPLY" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)
done
[ "${#sources[@]}" -gt 0 ] || die "no source files under $PWD"

includes=0
# Every #include "..." or <...> line of the sources, as FILE:LINE:HEADER.
while IFS=: read -r file line header; do
  case "$header" in
    ../* | */../*)
      fail "$file:$line includes $header by a relative path"
      continue
      ;;
  esac
  layer_of "$header"
  target="$REPLY"
  [ -n "$target" ] || continue  # a system or generated header, or one beside the file
  includes=$((includes + 1))
  layer_of "$file"
  layer="$REPLY"
  if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
    fail "$file:$line includes $header: $layer may include only ${allowed[$layer]}"
    continue
  fi
  if [ "$layer" = forms ] && [ "$target" = forms ]; then
    forms_place_of "$header"
    header_place="$REPLY"
    forms_place_of "$file"
    if [ "$header_place" -gt "$REPLY" ]; then
      fail "$file:$line includes $header: the forms framework's lower files include no higher one"
      continue
    fi
  fi
  backend_of "$header" "$target"
  target_backend="$REPLY"
  [ -n "$target_backend" ] || continue
  backend_of "$file" "$layer"
  backend="$REPLY"
  if [ -z "$backend" ]; then
    fail "$file:$line includes $header: shared code includes no backend's header"
  elif [ "$target" = "$layer" ] && [ "$target_backend" != "$backend" ]; then
    fail "$file:$line includes $header: one backend of $layer includes another"
  elif system_of "$target_backend" && target_system="$REPLY" && system_of "$backend" &&
    [ "$target_system" != "$REPLY" ]; then
    fail "$file:$line includes $header: a $backend backend includes a $target_backend one"
  fi
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${sources[@]}" |
  sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2:\3/')

ok "$includes includes of the layers in ${#sources[@]} files"
finish
