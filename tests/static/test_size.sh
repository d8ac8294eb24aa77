#!/usr/bin/env bash
# The shipped program fits its size budget: a property of the built file, not a timing.
# Usage: test_size.sh PROGRAM LIMIT_BYTES
set -euo pipefail
size="$(stat -c %s "$1")"
if [ "$size" -gt "$2" ]; then
  echo "FAIL: $1 is $size bytes, $((size - $2)) over the limit of $2" >&2
  exit 1
fi
echo "$1 is $size bytes, $(($2 - size)) under the limit of $2"
