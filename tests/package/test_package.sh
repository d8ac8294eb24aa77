#!/usr/bin/env bash
# Checks the Linux program's installed layout: the .deb that cpack makes (its control fields, its
# files, lintian's verdict, an install with dpkg into a throwaway root) or what `cmake --install`
# lays out, and that the installed program gives the same answers as the build's own; that the
# manual page, the copyright file, the changelog and the AppStream metadata agree with the program.
# Usage: test_package.sh deb|install BUILD_DIR PROGRAM VERSION
# CMAKE_COMMAND and CPACK_COMMAND name the tools (default: cmake and cpack on the PATH);
# TAVREL_MODULE_DIR the modules' folder under the prefix (default lib/tavrel); TAVREL_FORTIFIED=0
# for a build without _FORTIFY_SOURCE (a sanitizer or Debug build; default 1).
set -uo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 deb|install BUILD_DIR PROGRAM VERSION" >&2
  exit 2
fi
mode="$1" build_dir="$2" program="$3" version="$4"
cmake_command="${CMAKE_COMMAND:-cmake}"
cpack_command="${CPACK_COMMAND:-cpack}"
module_dir="${TAVREL_MODULE_DIR:-lib/tavrel}"
fortified="${TAVREL_FORTIFIED:-1}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-package.XXXXXX")" || exit 1
trap 'rm -rf "$tmp"' EXIT

source "$source_dir/tests/support/checks.sh"

# Every file the installation holds, relative to its prefix, and what kind of file it is.
layout=(
  "bin/tavrel                                    program"
  "$module_dir/tavrel-window.so   module tavrel_window_module"
  "$module_dir/tavrel-print.so    module tavrel_print_module"
  "share/applications/es.tavrel.Tavrel.desktop   desktop"
  "share/doc/tavrel/copyright                    copyright"
  "share/doc/tavrel/changelog.gz                 changelog"
  "share/man/man1/tavrel.1.gz                    manpage"
  "share/metainfo/es.tavrel.Tavrel.metainfo.xml  metainfo"
  "share/lintian/overrides/tavrel                lintian-overrides"
  "share/icons/hicolor/32x32/apps/tavrel.png     png 32"
  "share/icons/hicolor/48x48/apps/tavrel.png     png 48"
  "share/icons/hicolor/64x64/apps/tavrel.png     png 64"
  "share/icons/hicolor/128x128/apps/tavrel.png   png 128"
  "share/icons/hicolor/256x256/apps/tavrel.png   png 256"
)

# The options whose output must not change when the program is installed: --version and --report
# read the version block, which must survive the package's stripping.
options=(--code --version --report)

# png_size FILE: "WIDTHxHEIGHT" from the PNG header, or nothing when FILE is no PNG.
png_size() {
  local bytes
  read -ra bytes <<<"$(od -An -tu1 -N24 "$1" | tr '\n' ' ')"
  [ "${#bytes[@]}" -eq 24 ] || return
  [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return
  local width=$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))
  local height=$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))
  echo "${width}x${height}"
}

# options_in: the command-line options (-x, --xyz) named anywhere in the text on its input, one a
# line, sorted; a hyphen inside a word ("six-character") is no option.
options_in() {
  grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

# license_terms: LICENSE's text after its copyright line, as the copyright file must carry it.
license_terms() {
  sed -n '/^Copyright (c) /,$p' "$source_dir/LICENSE" | tail -n +2 | sed '/./,$!d'
}

# module_answer FILE ENTRY: the interface version and stamp that a module's entry point returns.
module_answer() {
  # A sanitizer build's module needs its runtime loaded before anything else in the process.
  local runtime
  runtime="$(ldd "$1" | awk '$1 ~ /^libasan\.so/ { print $3 }')"
  LD_PRELOAD="$runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    /usr/bin/python3 - "$1" "$2" <<'PYTHON' 2>&1
import ctypes, sys
class Info(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint32), ("stamp", ctypes.c_char_p), ("backend", ctypes.c_void_p)]
entry = getattr(ctypes.CDLL(sys.argv[1]), sys.argv[2])
entry.restype = ctypes.POINTER(Info)
info = entry().contents
print(info.version, info.stamp.decode(), "backend" if info.backend else "no backend")
PYTHON
}

# desktop_key FILE KEY: the value of KEY in the file's [Desktop Entry] group.
desktop_key() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 {
      print substr($0, length(key) + 2)
      exit
    }
  ' "$1"
}

# check_hardening FILE BUILT FUNCTION: the shipped FILE carries every protection hardening-check
# (devscripts) looks for, and BUILT, the build's unstripped copy, was compiled for control-flow
# protection: FUNCTION, called through a pointer, starts with an end-branch instruction (the
# file's marking alone is also set for the C library's start-up objects, which lack it).
# (Seen failing against builds without -z now, -fstack-protector-strong, _FORTIFY_SOURCE and
# -fcf-protection.)
check_hardening() {
  local file="$1" built="$2" function="$3" name="${1#"$root"/}" report line bad=()
  report="$(hardening-check --verbose "$file" 2>&1)"
  while IFS= read -r line; do
    [[ "$line" == " "*": "* ]] || continue
    case "$line" in
      " Position Independent Executable: no, regular shared library (ignored)") ;;
      " Fortify Source functions: no, only unprotected functions found!")
        # Fortification turns a call into its checked form only where the compiler knows the
        # buffer's size and cannot prove the call fits. The program's and the modules' copies go
        # into heap buffers of libstdc++ and Qt whose size no compiler knows (memcpy, memmove,
        # memset; lintian ignores these for that reason); the program's reads and readlink fill
        # std::string and std::vector buffers of sizes known only at run time, realpath allocates
        # its answer, and gethostname and the window module's recv and poll get sizes the
        # compiler proves (resources/lintian-overrides). Any other unprotected function fails.
        # A build without fortification (TAVREL_FORTIFIED=0) has none to show.
        if [ "$fortified" = 1 ] && grep -P '^\tunprotected: ' <<<"$report" |
          grep -vqP '\t.*: (memcpy|memmove|memset|read|readlink|realpath|gethostname|recv|poll)$'; then
          bad+=("${line# }")
        fi
        ;;
      *": yes"* | *": unknown, no -fstack-clash-protection instructions found") ;;
      " Control flow integrity: no, not found!")
        [ "$(dpkg --print-architecture)" = amd64 ] && bad+=("${line# }")
        ;;
      " Branch Protection: no, not found!")
        # Branch protection (-mbranch-protection) is the 64-bit ARM processors' own; Debian 13's
        # checker reports it missing on every other processor too.
        [ "$(dpkg --print-architecture)" = arm64 ] && bad+=("${line# }")
        ;;
      *) bad+=("${line# }") ;;
    esac
  done <<<"$report"
  if [ "${#bad[@]}" -eq 0 ]; then
    ok "hardening-check $name"
  else
    fail "hardening-check $name:"
    indent <<<"$report"
  fi
  # The build marks for control-flow protection on x86-64 alone (cmake/Hardening.cmake).
  [ "$(dpkg --print-architecture)" = amd64 ] || return
  local first
  first="$(objdump -d --disassemble="$function" "$built" |
    awk -v header="<$function>:" '$2 == header { getline; print; exit }')"
  if grep -q 'endbr64' <<<"$first"; then
    ok "$(basename "$built"): $function starts with endbr64"
  else
    fail "$(basename "$built"): $function does not start with endbr64 (no -fcf-protection?)"
  fi
}

# check_tree PREFIX LABEL: the files under PREFIX are exactly the layout's, each as its kind wants.
check_tree() {
  local prefix="$1" label="$2"
  local expected actual
  expected="$(printf '%s\n' "${layout[@]}" | awk '{ print $1 }' | sort)"
  actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
  if [ "$expected" = "$actual" ]; then
    ok "$label: files"
  else
    fail "$label: files differ from the layout (< layout, > installed):"
    diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | indent
  fi

  local desktop_file="" entry path kind size
  for entry in "${layout[@]}"; do
    read -r path kind _ <<<"$entry"
    [ "$kind" = desktop ] && desktop_file="$prefix/$path"
  done
  local icon=""
  if [ -f "$desktop_file" ]; then
    local report
    if report="$(desktop-file-validate "$desktop_file" 2>&1)" && [ -z "$report" ]; then
      ok "$label: desktop-file-validate"
    else
      fail "$label: desktop-file-validate:"
      indent <<<"$report"
    fi
    icon="$(desktop_key "$desktop_file" Icon)"
    local exec_program
    exec_program="$(desktop_key "$desktop_file" Exec | awk '{ print $1 }')"
    # The menu starts the program by name from the PATH, so it must be the one in bin/.
    if [ -n "$exec_program" ] && [ "${exec_program#*/}" = "$exec_program" ] &&
      [ -x "$prefix/bin/$exec_program" ]; then
      ok "$label: Exec=$exec_program is the installed program"
    else
      fail "$label: Exec names '$exec_program', not a program in bin/"
    fi
  fi

  for entry in "${layout[@]}"; do
    read -r path kind size <<<"$entry"
    local file="$prefix/$path"
    [ -f "$file" ] || continue
    case "$kind" in
      png)
        local found
        found="$(png_size "$file")"
        if [ "$found" = "${size}x${size}" ]; then
          ok "$label: $path is ${size}x${size}"
        else
          fail "$label: $path is '${found:-not a PNG}', want ${size}x${size}"
        fi
        if [ "$(basename "$path")" != "$icon.png" ]; then
          fail "$label: $path is not the icon the desktop entry names ('$icon')"
        fi
        ;;
      copyright)
        # The terms are LICENSE's; the holder is the publisher the program names in its report.
        local company years terms
        company="$("$program" --report 2>/dev/null | sed -n 's/^Company  Name: //p')"
        years="$(sed -n 's/^Copyright (c) \([0-9, -]*\) .*/\1/p' "$source_dir/LICENSE")"
        if grep -qxF "Copyright: $years $company" "$file" && [ -n "$company" ]; then
          ok "$label: copyright holder $years $company"
        else
          fail "$label: copyright file names no 'Copyright: $years $company':"
          grep '^Copyright:' "$file" | indent
        fi
        terms="$(sed -n '/^License: Expat$/,/^$/p' "$file" | tail -n +2 | sed 's/^ //; s/^\.$//')"
        if [ "$terms" = "$(license_terms)" ]; then
          ok "$label: copyright file carries LICENSE's terms as Expat"
        else
          fail "$label: the copyright file's Expat terms differ from LICENSE (< LICENSE, > file):"
          diff <(license_terms) <(echo "$terms") | grep '^[<>]' | indent
        fi
        ;;
      changelog)
        local entry_version
        entry_version="$(gzip -dc "$file" | dpkg-parsechangelog -l - -S Version 2>&1)"
        if [ "$entry_version" = "$version" ]; then
          ok "$label: changelog's newest entry is $version"
        else
          fail "$label: changelog's newest entry is '$entry_version', the build is $version" \
            "(add an entry to resources/changelog.in)"
        fi
        ;;
      manpage)
        local page warnings
        page="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$tmp/man.log")"
        warnings="$(cat "$tmp/man.log")"
        if grep -q '^NAME' <<<"$page" && grep -q "Tavrel $version" <<<"$page" &&
          [ -z "$warnings" ]; then
          ok "$label: man -l renders the page of version $version"
        else
          fail "$label: man -l gave warnings or no page for version $version:"
          indent <<<"$warnings"
          head -5 <<<"$page" | indent
        fi
        # The page and --help must list the same options.
        local help_options page_options
        help_options="$("$program" --help 2>&1 | options_in)"
        page_options="$(options_in <<<"$page")"
        if [ "$help_options" = "$page_options" ] && [ -n "$help_options" ]; then
          ok "$label: the manual page and --help name the same options:" $help_options
        else
          fail "$label: options differ (< --help, > manual page):"
          diff <(echo "$help_options") <(echo "$page_options") | grep '^[<>]' | indent
        fi
        ;;
      metainfo)
        local report id
        # validate-tree also checks that the launchable desktop entry is installed beside it.
        if report="$(appstreamcli validate-tree --no-net "$prefix" 2>&1)"; then
          ok "$label: appstreamcli validate-tree"
        else
          fail "$label: appstreamcli validate-tree:"
          indent <<<"$report"
        fi
        id="$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$file")"
        if [ "$id.metainfo.xml" = "$(basename "$path")" ] &&
          [ "$id.desktop" = "$(basename "$desktop_file")" ] &&
          grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file"; then
          ok "$label: metadata id $id names the file, the desktop entry and the launchable"
        else
          fail "$label: metadata id '$id' is not the name of $path and $desktop_file, or" \
            "not the launchable"
        fi
        if grep -qE "<release version=\"${version//./\\.}\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" \
          "$file"; then
          ok "$label: metadata release $version"
        else
          fail "$label: metadata has no dated release $version:"
          grep '<release' "$file" | indent
        fi
        ;;
      program)
        local option want got
        for option in "${options[@]}"; do
          want="$("$program" "$option" 2>&1)"
          got="$("$file" "$option" 2>&1)"
          if [ "$got" = "$want" ] && [ -n "$got" ]; then
            ok "$label: installed program $option"
          else
            fail "$label: installed program $option printed:"
            indent <<<"$got"
            echo "  the build's program printed:"
            indent <<<"$want"
          fi
        done
        # The window loads its module from the installation; with no display to reach, the
        # program then prints the code.
        got="$(QT_QPA_PLATFORM= DISPLAY=:7391 LD_DEBUG=libs "$file" 2>&1)"
        want="$("$program" --code 2>&1)"
        if grep -q "calling init: $prefix/$module_dir/tavrel-window.so" <<<"$got" &&
          grep -qx -- "$want" <<<"$got"; then
          ok "$label: installed program loads $module_dir/tavrel-window.so"
        else
          fail "$label: the installed program's window path did not load its module:"
          grep -v '^ *[0-9]*:' <<<"$got" | indent
        fi
        ;;
      module)
        # The installed module answers its entry point as the build's own does.
        local answer built
        answer="$(module_answer "$file" "$size")"
        built="$(module_answer "$(dirname "$program")/$(basename "$path")" "$size")"
        if [ -n "$answer" ] && [ "$answer" = "$built" ]; then
          ok "$label: $path answers $size: $answer"
        else
          fail "$label: $path answers $size with '$answer', the build's with '$built'"
        fi
        ;;
    esac
  done
}

case "$mode" in
  deb)
    # A umask that lets the group write: the package's folders must still be rwxr-xr-x.
    if ! (cd "$tmp" && umask 002 && "$cpack_command" --config "$build_dir/CPackConfig.cmake" \
      -B "$tmp/out" >"$tmp/cpack.log" 2>&1); then
      fail "cpack:"
      indent <"$tmp/cpack.log"
      exit 1
    fi
    arch="$(dpkg --print-architecture)"
    deb="$tmp/out/tavrel_${version}_${arch}.deb"
    if [ ! -f "$deb" ]; then
      fail "cpack made no $(basename "$deb"); it made:"
      find "$tmp/out" -maxdepth 1 -printf '%f\n' | indent
      exit 1
    fi
    ok "package $(basename "$deb")"

    # Control fields: name, patterns the value must match.
    fields=(
      "Package       ^tavrel$"
      "Version       ^${version//./\\.}$"
      "Architecture  ^${arch}$"
      "Maintainer    ^[^<>]*[^<> ] <[^<>@ ]+@[^<> ]+>$"
      "Section       ^[a-z0-9/-]+$"
      "Description   ^[^ ].*"
      "Recommends    (^|, )xdg-utils(,|$)"
    )
    for entry in "${fields[@]}"; do
      read -r field pattern <<<"$entry"
      value="$(dpkg-deb --field "$deb" "$field")"
      if grep -Eq -- "$pattern" <<<"$value"; then
        ok "field $field: $(head -1 <<<"$value")"
      else
        fail "field $field is '$value', want /$pattern/"
      fi
    done
    # A summary line and then the long description, indented by one space.
    if [ "$(dpkg-deb --field "$deb" Description | grep -c '^ [^ ]')" -ge 1 ]; then
      ok "field Description has a long description"
    else
      fail "field Description has no long description"
    fi
    # The libraries the program links must come with their packages, and Qt's Wayland platform,
    # a plugin no link names. Debian 13 renamed the packages of libraries whose interface
    # carries a time_t when it made time_t 64 bits wide everywhere (libqt6core6t64,
    # libcups2t64): either name will do.
    depends="$(dpkg-deb --field "$deb" Depends)"
    for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
      libcups2 libblkid1 libxcb1 qt6-wayland; do
      if grep -Eq "(^|, )${library//+/\\+}(t64)?( |,|$)" <<<"$depends"; then
        ok "depends on $library"
      else
        fail "Depends '$depends' lacks $library"
      fi
    done

    # What dpkg-deb lists must be the layout under /usr, with sensible ownership and modes.
    listed="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)"
    expected="$(printf '%s\n' "${layout[@]}" | awk '{ print "usr/" $1 }' | sort)"
    if [ "$listed" = "$expected" ]; then
      ok "contents"
    else
      fail "contents differ from the layout (< layout, > package):"
      diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | indent
    fi
    bad_entries="$(dpkg-deb --contents "$deb" | awk '$2 != "root/root" ||
      ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
      ($1 ~ /^-/ && $6 != "./usr/bin/tavrel" && $1 != "-rw-r--r--") ||
      ($6 == "./usr/bin/tavrel" && $1 != "-rwxr-xr-x")')"
    if [ -z "$bad_entries" ]; then
      ok "owners and modes"
    else
      fail "owners or modes:"
      indent <<<"$bad_entries"
    fi

    # Every member of both archives carries one time, whoever builds when: SOURCE_DATE_EPOCH when
    # set, else the source tree's last commit, else the changelog's newest entry. (Seen failing
    # against a package made without cmake/PackageTime.cmake.)
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
      epoch="$SOURCE_DATE_EPOCH" origin="SOURCE_DATE_EPOCH"
    elif top="$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" &&
      [ "$(realpath "$top")" = "$source_dir" ]; then
      epoch="$(git -C "$source_dir" log -1 --format=%ct)" origin="the last commit"
    else
      epoch="$(dpkg-parsechangelog -l "$build_dir/package-docs/changelog" -STimestamp)"
      origin="the changelog"
    fi
    want="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"
    times="$( (dpkg-deb --ctrl-tarfile "$deb" && dpkg-deb --fsys-tarfile "$deb") |
      tar -tvi --full-time --utc -f - 2>&1 | awk '{ print $4, $5 }' | sort | uniq -c)"
    if [ "$(awk '{ print $2, $3 }' <<<"$times")" = "$want" ]; then
      ok "file times: $want, from $origin"
    else
      fail "file times differ from $want (from $origin):"
      indent <<<"$times"
    fi

    # Debian's own checker: no error and no warning, and no hardening tag even among the
    # information tags (the others are left to taste).
    # Lintian leaves a database file (mldbm-elf-*) in TMPDIR; the test's own folder takes it.
    lintian_report="$(TMPDIR="$tmp" lintian -I --fail-on error,warning "$deb" 2>"$tmp/lintian.log")"
    lintian_status=$?
    hardening_tags="$(grep '^[A-Z]: [^ ]*: hardening-' <<<"$lintian_report")"
    if [ "$fortified" != 1 ]; then
      hardening_tags="$(grep -v ': hardening-no-fortify-functions ' <<<"$hardening_tags")"
    fi
    if [ "$lintian_status" -eq 0 ] && ! grep -q '^[EW]: ' <<<"$lintian_report" &&
      [ -z "$hardening_tags" ]; then
      ok "lintian (no error, warning or hardening tag)"
    else
      fail "lintian (status $lintian_status):"
      indent <<<"$lintian_report"
      grep -v 'root privileges' "$tmp/lintian.log" | indent
    fi

    # dpkg itself installs into a root of its own; the system's libraries are not in that root's
    # database, hence --force-depends.
    root="$tmp/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    if dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
      >"$tmp/dpkg.log" 2>&1 &&
      [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tavrel)" = \
        "install ok installed" ]; then
      ok "dpkg -i"
    else
      fail "dpkg -i:"
      indent <"$tmp/dpkg.log"
    fi
    # dpkg --verify compares the installed files with the package's checksums.
    if verify="$(dpkg --root="$root" --verify tavrel 2>&1)" && [ -z "$verify" ]; then
      ok "dpkg --verify"
    else
      fail "dpkg --verify:"
      indent <<<"$verify"
    fi
    # A package carries no debugging information, in the program or any library it ships.
    elf_files=0 unstripped=""
    while IFS= read -r -d '' file; do
      [ "$(head -c4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
      elf_files=$((elf_files + 1))
      readelf -S --wide "$file" 2>&1 | matches '\.debug_info' && unstripped+="${file#"$root"/}"$'\n'
    done < <(find "$root/usr" -type f -print0)
    if [ "$elf_files" -eq 0 ]; then
      fail "the package holds no ELF file"
    elif [ -n "$unstripped" ]; then
      fail "not stripped:"
      indent <<<"${unstripped%$'\n'}"
    else
      ok "stripped ($elf_files ELF files)"
    fi
    for entry in "${layout[@]}"; do
      read -r path kind size <<<"$entry"
      case "$kind" in
        program) check_hardening "$root/usr/$path" "$program" main ;;
        module) check_hardening "$root/usr/$path" "$(dirname "$program")/$(basename "$path")" "$size" ;;
      esac
    done
    check_tree "$root/usr" package
    ;;
  install)
    if ! env -u DESTDIR "$cmake_command" --install "$build_dir" --prefix "$tmp/prefix" \
      >"$tmp/install.log" 2>&1; then
      fail "cmake --install:"
      indent <"$tmp/install.log"
      exit 1
    fi
    ok "cmake --install"
    check_tree "$tmp/prefix" install
    ;;
  *)
    echo "usage: $0 deb|install BUILD_DIR PROGRAM VERSION" >&2
    exit 2
    ;;
esac

finish
