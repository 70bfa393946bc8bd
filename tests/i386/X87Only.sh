#!/bin/sh
# Fails when an object of kernel build 0 holds anything beyond the i586's x87 unit: vector registers, SSE
# instructions without them, conditional moves, compares into EFLAGS.
#   X87Only.sh <objdump> <archive or object>...
set -eu
objdump=$1
shift
forbidden='%[xyz]mm[0-9]|%mm[0-7]|\bcmov[a-z]*\b|\bf(u)?comip?\b|\bfcmov[a-z]*\b|\b(ld|st)mxcsr\b|\bemms\b'
forbidden="$forbidden"'|\bprefetch[a-z0-9]*\b|\b[slm]fence\b|\bmovnti\b|\bclflush\b'
for object in "$@"; do
  if "$objdump" -d --no-show-raw-insn "$object" | grep -Ei "$forbidden"; then
    echo "forbidden instructions in $object" >&2
    exit 1
  fi
done
echo "x87 only: $*"
