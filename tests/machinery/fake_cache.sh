# What the test machinery's trust tests share: source it after `set -euo pipefail`. It skips the
# test (status 77, saying why) where debian-root.sh could make or enter no root, and gives it a
# root cache of its own in $work (removed at the end) whose roots are never downloaded.
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$source_dir/tests/support/checks.sh"
roots="$source_dir/tests/support/debian-root.sh"
reason="$("$roots" why-not)"
[ -z "$reason" ] || { echo "not run: $reason"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TAVREL_ROOT_CACHE="$work/cache"
# A mirror no one answers at: a root the test did not fake is never made.
export TAVREL_DEBIAN_MIRROR=http://127.0.0.1:9/debian
