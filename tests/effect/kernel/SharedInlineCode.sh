#!/bin/sh
# Fails when two kernel build libraries define the same weak (inline or template) function of this
# system: the linker would keep one copy, compiled with one build's flags, for every build.
# Functions whose demangled name matches the given pattern belong to other parts and are left to them;
# standard library instantiations are not looked at.
# Usage: SharedInlineCode.sh nm other-parts-pattern library...
nm_tool=$1
others=$2
shift 2
shared=$(for library in "$@"; do
  "$nm_tool" --defined-only "$library" | awk '$2 == "W" { print $3 }' | sort -u
done | sort | uniq -d | c++filt | grep 'Brevane::' | grep -Ev "$others")
if [ -n "$shared" ]; then
  echo "inline code defined in more than one kernel build:" >&2
  echo "$shared" >&2
  exit 1
fi
echo "no inline code of the blocks or the kernel shared between $# kernel builds"
