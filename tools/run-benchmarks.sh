#!/bin/sh
# Runs every benchmark program that the release build produced.
set -eu
dir=${1:-build/release/bench}
[ -d "$dir" ] || { echo "no benchmarks in $dir" >&2; exit 1; }
for b in "$dir"/*; do
    [ -x "$b" ] && [ -f "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
