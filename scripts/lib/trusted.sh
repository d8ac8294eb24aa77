# Whether a file may be trusted: sourced by the scripts that read or run files they did not make.
# untrusted FILE: prints why FILE may not be trusted, or nothing (with status 1) when it may be.
# FILE, and every folder above it up to /, belong to the user or to root and no one else may
# change them; a folder that others may write to passes only with the sticky bit (as /tmp),
# where no one can replace another's entries. Links are followed first: what is checked is what
# is read.
untrusted() {
  local file="$1" real step owner mode type user
  user="$(id -u)"
  [ -e "$file" ] || { echo "$file does not exist"; return 0; }
  real="$(realpath -e -- "$file")" || { echo "$file cannot be resolved"; return 0; }
  step="$real"
  while :; do
    IFS='|' read -r owner mode type < <(stat -c '%u|%a|%F' -- "$step")
    if [ "$owner" != "$user" ] && [ "$owner" != 0 ]; then
      [ "$step" = "$real" ] && { echo "$file belongs to another user"; return 0; }
      echo "$file is in $step, which belongs to another user"
      return 0
    fi
    if (((8#$mode & 8#022) != 0)) &&
      ! { [ "$type" = directory ] && (((8#$mode & 8#1000) != 0)); }; then
      [ "$step" = "$real" ] && { echo "$file may be changed by others (chmod go-w)"; return 0; }
      echo "$file is in $step, which others may change (chmod go-w)"
      return 0
    fi
    [ "$step" = / ] && break
    step="$(dirname -- "$step")"
  done
  return 1
}
