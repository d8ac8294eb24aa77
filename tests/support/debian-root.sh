#!/usr/bin/env bash
# Makes the Debian roots some tests run in (from Debian's packages, with debootstrap) and runs
# commands inside them.
# Usage: debian-root.sh path NAME     prints the root's folder, making it first where it is missing
#                                     or was made from another recipe; where it cannot be made,
#                                     prints why and exits 1.
#        debian-root.sh made NAME     prints when the root was made and how long that took.
#        debian-root.sh folder NAME   prints the folder the root of the current recipe has (or
#                                     would have), without making it.
#        debian-root.sh why-not       prints why no root can be made or entered here, or nothing.
#        debian-root.sh run NAME [--bind DIR]... [--scratch] [--debs] [--] COMMAND [ARGS...]
#                                     runs COMMAND as root inside the root, in the current folder
#                                     where it is bound (else in /); --debs gives apt the cache's
#                                     downloaded packages of the root's release, and keeps those
#                                     it downloads there.
# Roots: wine (Debian 13 with Wine 10, which runs 32-bit Windows programs in its WoW64 mode),
# qemu (Debian 13 with its qemu-i386, which runs 32-bit Linux programs on a processor that runs
# no 32-bit code; it is statically linked, so it runs outside the root too),
# trixie and bookworm (minimal Debian 13 and 12), trixie-build (Debian 13 with what building the
# Linux program needs). Each is made once per machine and kept in TAVREL_ROOT_CACHE (default
# /var/cache/tavrel-roots), in a folder named after a hash of its recipe, so a changed recipe
# makes a new root; Debian's packages, once downloaded, are kept there too.
# Roots are made and kept where no other user can reach (each in a folder of the user's alone),
# and a root found there is used only while it, every folder above it and every file in it
# belong to root (or the user) and no one else may change them.
# Inside a root, /proc, /dev, /dev/shm and /tmp (the tests' files, the X server's sockets) are
# the machine's own, and each --bind DIR appears at its own path. The root itself is read-only,
# unless --scratch: then writes go to a throwaway layer, and the cached root never changes.
# All of it is mounted in a mount namespace of the command's own, so the mounts end with the
# last process inside, however it ends, and the machine's own mounts never see them.
set -euo pipefail

self="$(realpath "$0")"
source "$(dirname "$self")/../../scripts/lib/trusted.sh"
cache="${TAVREL_ROOT_CACHE:-/var/cache/tavrel-roots}"
mirror="${TAVREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

# --- Recipes. Each runs with the new root's folder in $target; its text is part of the root's
# cache key, with the helpers it calls.

# bootstrap SUITE [PACKAGE,...]: a minimal Debian (essential packages and apt) with PACKAGES.
bootstrap() {
  local suite="$1" include="${2:-}"
  mkdir -p "$cache/debs/$suite"
  debootstrap --variant=minbase ${include:+--include="$include"} --cache-dir="$cache/debs/$suite" \
    --keyring=/usr/share/keyrings/debian-archive-keyring.gpg "$suite" "$target" "$mirror"
  # Installing packages later needs no questions answered and finds the same mirror.
  printf 'deb %s %s main\n' "$mirror" "$suite" >"$target/etc/apt/sources.list"
  printf 'APT::Install-Recommends "false";\n' >"$target/etc/apt/apt.conf.d/90tavrel"
}

recipe_trixie() { bootstrap trixie; }

recipe_bookworm() { bootstrap bookworm; }

recipe_wine() {
  # Wine 10 and what its tests use: fonts, the CUPS client Wine prints through, the X libraries
  # its display driver loads (Recommends, which debootstrap leaves out).
  bootstrap trixie wine64,wine,fonts-liberation,fonts-liberation2,fontconfig,libcups2t64,libx11-6,libxext6,libxrender1,libxrandr2,libxi6,libxcursor1,libxinerama1,libxcomposite1,libxfixes3,libxxf86vm1,libfreetype6,libfontconfig1,libgnutls30t64,ca-certificates
  # The amd64 packages run 32-bit Windows programs through WoW64 with the i386 Windows DLLs,
  # which only libwine:i386 carries; its Linux half is never needed, so only its
  # i386-windows folder is unpacked, into the multiarch folder the package would use, and each
  # DLL linked where the 64-bit Wine looks for it. (Installing the package would pull in a
  # 32-bit C library and display libraries that nothing runs.)
  # It is fetched and unpacked in a folder of the recipe's own (the root's var/tmp is everyone's).
  in_root dpkg --add-architecture i386
  in_root apt-get update -qq
  local work deb file dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
  local wow64=/usr/lib/x86_64-linux-gnu/wine/i386-windows
  work="$(mktemp -d "$target/var/tmp/libwine.XXXXXX")"
  in_root sh -c 'cd "$0" && apt-get download -qq "libwine:i386=$(dpkg-query -W -f "\${Version}" libwine)"' \
    "${work#"$target"}"
  deb="$(ls "$work"/libwine_*_i386.deb)"
  mkdir -p "$work/unpacked" "$target$wow64"
  dpkg-deb -x "$deb" "$work/unpacked"
  mkdir -p "$(dirname "$target$dlls")"
  mv "$work/unpacked$dlls" "$target$dlls"
  rm -rf "$work"
  echo "already in $wow64: $(ls -A "$target$wow64" | head -n 20 | tr '\n' ' ')"
  for file in "$target$dlls"/*; do
    [ -e "$target$wow64/${file##*/}" ] || ln -s "$dlls/${file##*/}" "$target$wow64/"
  done
  in_root dpkg --remove-architecture i386 2>/dev/null || true
}

recipe_qemu() {
  # Debian 12's qemu-i386 (7.2) takes MAP_FIXED_NOREPLACE for a hint, which Wine's address-space
  # reservations rely on; Debian 13's (10.0) keeps it.
  bootstrap trixie qemu-user
}

recipe_trixie_build() {
  from trixie
  # What building the Linux program and running its tests need, by Debian 13's names, through
  # apt (which resolves what debootstrap cannot), its downloads kept with debootstrap's.
  cp -L /etc/resolv.conf "$target/etc/resolv.conf"
  mkdir -p "$cache/debs/trixie/partial"
  DEBIAN_FRONTEND=noninteractive unshare --mount --propagation private -- "$self" --enter "$target" \
    write / "$cache/debs/trixie:/var/cache/apt/archives" -- apt-get install -y -qq \
    build-essential cmake pkgconf qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev \
    libblkid-dev libcups2-dev libxcb1-dev libwayland-dev libwayland-bin wayland-protocols \
    binutils-mingw-w64-i686 xdg-utils ninja-build git libgtest-dev googletest xvfb xauth xdotool \
    xclip x11-utils imagemagick python3 libx11-6 libxfixes3 cups cups-client cups-bsd \
    printer-driver-cups-pdf poppler-utils fonts-liberation2 fontconfig dosfstools exfatprogs \
    ntfs-3g util-linux e2fsprogs btrfs-progs xfsprogs desktop-file-utils at-spi2-core \
    python3-pyatspi dbus-daemon weston sway wtype wl-clipboard lintian appstream man-db devscripts \
    locales
}

# from NAME: the new root starts as a copy of root NAME (made first where missing), whose own
# recipe is then part of this root's cache key.
from() {
  local base
  base="$(root_dir "$1")" || { echo "$base" >&2; return 1; }
  cp -a "$base/root/." "$target/"
}

# in_root COMMAND...: runs a recipe's command inside the root being made (no binds: it needs the
# network only).
in_root() {
  cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
  unshare --mount --propagation private -- "$self" --enter "$target" write / -- "$@"
}

# --- Making and finding roots.

names=(wine qemu trixie bookworm trixie-build)

# key NAME: the root's recipe, with the helpers it calls and the key of the root it starts from,
# as a short hash.
key() {
  local recipe="recipe_${1//-/_}" base
  base="$(declare -f "$recipe" | sed -n 's/^ *from \([a-z-]*\);*$/\1/p')"
  { declare -f "$recipe" bootstrap in_root; [ -z "$base" ] || { declare -f from; key "$base"; }; } |
    sha256sum | cut -c1-12
}

# why_not: why no root can be made here, or nothing when one can.
why_not() {
  [ "$(id -u)" -eq 0 ] || { echo "making and entering a Debian root needs root (debootstrap, chroot)"; return; }
  command -v debootstrap >/dev/null || { echo "debootstrap is not installed"; return; }
  command -v unshare >/dev/null || { echo "unshare (util-linux) is not installed"; return; }
}

# make_root NAME DIR: runs the recipe into DIR.part and renames it DIR when it worked.
make_root() {
  local name="$1" dir="$2" log="$2.log" started=$SECONDS
  rm -rf "$dir.part"
  # No other user may reach into it while it is made: its tmp and var/tmp are everyone's.
  mkdir -m 0700 "$dir.part"
  echo "debian-root: making the $name root in $dir (once per machine)..." >&2
  mkdir -p "$dir.part/root"
  # debootstrap mounts in the new root too: in a namespace of its own, a failure leaves nothing.
  if ! unshare --mount --propagation private -- "$self" --recipe "$name" "$dir.part/root" >"$log" 2>&1
  then
    rm -rf "$dir.part"
    echo "making the $name root from $mirror failed (see $log): $(grep -v '^$' "$log" | tail -n 1)"
    return 1
  fi
  printf '%s in %s s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')" "$((SECONDS - started))" >"$dir.part/made"
  mv "$dir.part" "$dir"
  echo "debian-root: made the $name root in $((SECONDS - started)) s" >&2
  # Roots of older recipes, unused for a day, go, with their logs.
  find "$cache" -mindepth 1 -maxdepth 1 -name "$name-????????????*" ! -path "$dir*" -mmin +1440 \
    -exec rm -rf {} + 2>/dev/null || true
}

# foreign_file ROOT: prints the first file in ROOT that belongs to a user other than root or the
# caller, or that anyone or a group of users may change; nothing when there is none. A system
# user's or group's files (below 1000: _apt's, utmp's) are the root's own, and links, devices and
# sticky folders (tmp) do not count.
foreign_file() {
  find "$1" -xdev \( \( -uid +999 ! -user "$(id -u)" \) -o \
    \( ! -type l ! -type c ! -type b ! \( -type d -perm -1000 \) \
    \( -perm /002 -o \( -perm /020 -gid +999 \) \) \) \) -print -quit 2>/dev/null
}

# root_dir NAME: the root's folder (made where missing), or why it cannot be had, with status 1.
root_dir() {
  local name="$1" reason
  if [[ " ${names[*]} " != *" $name "* ]]; then
    echo "no root is called '$name' (roots: ${names[*]})"
    return 1
  fi
  reason="$(why_not)"
  [ -z "$reason" ] || { echo "$reason"; return 1; }
  local dir
  dir="$cache/$name-$(key "$name")"
  # What runs from a root, and the tests' commands run in it as root, are only as safe as the
  # folders it lies in and the files it holds.
  [ -d "$cache" ] || mkdir -p -m 0700 "$cache"
  if reason="$(untrusted "$cache")"; then
    echo "the root cache cannot be trusted: $reason"
    return 1
  fi
  if [ -f "$dir/made" ]; then
    if reason="$(untrusted "$dir/root")"; then
      echo "the $name root cannot be trusted: $reason"
      return 1
    fi
    # A root others could reach (one made before roots were kept private) is searched once for
    # what they may have left in it, then made private; a private one cannot have changed.
    if [ -n "$(find "$dir" -maxdepth 0 -perm /077)" ]; then
      reason="$(foreign_file "$dir/root")"
      if [ -n "$reason" ]; then
        echo "the $name root cannot be trusted: $reason belongs to another user or may be changed by others"
        return 1
      fi
      chmod 0700 "$dir"
    fi
  else
    # Tests and other work trees may ask at once: one makes it, the others wait for it.
    exec 9>"$cache/$name.lock"
    flock 9
    if [ ! -f "$dir/made" ]; then
      make_root "$name" "$dir" || return 1
    fi
    exec 9>&-
  fi
  touch "$dir"
  echo "$dir"
}

case "${1:-}" in
  path)
    [ $# -eq 2 ] || { echo "usage: $0 path NAME" >&2; exit 2; }
    root_dir "$2" && exit 0
    exit 1
    ;;
  why-not) why_not ;;
  made | folder)
    [ $# -eq 2 ] && [[ " ${names[*]} " == *" $2 "* ]] || { echo "usage: $0 $1 ${names[*]// /|}" >&2; exit 2; }
    dir="$cache/$2-$(key "$2")"
    [ "$1" = made ] || { echo "$dir"; exit 0; }
    [ -f "$dir/made" ] || { echo "not made yet"; exit 1; }
    cat "$dir/made"
    ;;
  run)
    shift
    [ $# -ge 1 ] || { echo "usage: $0 run NAME [--bind DIR]... [--scratch] [--] COMMAND..." >&2; exit 2; }
    name="$1"
    shift
    binds=()
    mode=""
    debs=""
    while [ $# -gt 0 ]; do
      case "$1" in
        --bind)
          bind="$(realpath -e -- "$2")"
          [[ "$bind" != *:* ]] || { echo "debian-root: cannot bind a path with a colon: $bind" >&2; exit 2; }
          binds+=("$bind")
          shift 2
          ;;
        --scratch)
          mode=scratch
          shift
          ;;
        --debs)
          debs=1
          shift
          ;;
        --)
          shift
          break
          ;;
        *) break ;;
      esac
    done
    [ $# -ge 1 ] || { echo "debian-root: no command to run" >&2; exit 2; }
    if ! dir="$(root_dir "$name")"; then
      echo "debian-root: $dir" >&2
      exit 1
    fi
    if [ -n "$debs" ]; then
      suite="${name%%-*}"
      case "$suite" in wine | qemu) suite=trixie ;; esac
      mkdir -p "$cache/debs/$suite/partial"
      binds+=("$cache/debs/$suite:/var/cache/apt/archives")
    fi
    exec unshare --mount --propagation private -- "$self" --enter "$dir/root" "$mode" "$PWD" \
      "${binds[@]}" -- "$@"
    ;;
  --recipe)
    # Inside the new mount namespace: --recipe NAME TARGET
    target="$3"
    "recipe_${2//-/_}"
    ;;
  --enter)
    # Inside the new mount namespace: --enter ROOT MODE CWD [DIR|SOURCE:TARGET...] -- COMMAND..., MODE being
    # read-only (empty), scratch or write (a recipe's step, which binds no /tmp).
    root="$2" mode="$3" cwd="$4"
    shift 4
    binds=()
    while [ "$1" != -- ]; do
      binds+=("$1")
      shift
    done
    shift
    if [ "$mode" = scratch ]; then
      # A throwaway layer over the cached root, in memory, mounted on the cache's one empty
      # folder for it: each namespace mounts its own there, and nothing is left when it ends.
      layer="$cache/layer"
      [ -d "$layer" ] || mkdir -m 0700 "$layer" 2>/dev/null || [ -d "$layer" ]
      mount -t tmpfs -o mode=0700 tmpfs "$layer"
      mkdir "$layer/upper" "$layer/work" "$layer/merged"
      mount -t overlay overlay -o "lowerdir=$root,upperdir=$layer/upper,workdir=$layer/work" \
        "$layer/merged"
      root="$layer/merged"
    elif [ -z "$mode" ]; then
      # Read-only: the cached root is shared by every test and work tree.
      mount --bind "$root" "$root"
    fi
    # Each DIR, or SOURCE:TARGET, is seen at its own path or at TARGET.
    for d in "${binds[@]}"; do mkdir -p "$root${d#*:}"; done
    [ -n "$mode" ] || mount -o remount,bind,ro "$root"
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/shm "$root/dev/shm"
    [ "$mode" = write ] || mount --bind /tmp "$root/tmp"
    for d in "${binds[@]}"; do mount --bind "${d%%:*}" "$root${d#*:}"; done
    exec chroot "$root" /bin/sh -c 'cd "$0" 2>/dev/null || cd /; exec "$@"' "$cwd" "$@"
    ;;
  *)
    echo "usage: $0 path|made|run NAME ..." >&2
    exit 2
    ;;
esac
