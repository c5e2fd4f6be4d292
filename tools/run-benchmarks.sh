#!/bin/sh
# Runs every benchmark program of a build (default: the release build's), each
# to its end even when an earlier one failed, then repeats the closing lines
# of each (its anchor, its own figure and the ratio) together. Exits non-zero
# when any benchmark failed.
set -u
dir=${1:-build/release/bench}
[ -d "$dir" ] || { echo "no benchmarks in $dir" >&2; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
failed=""
for b in "$dir"/*; do
    [ -x "$b" ] && [ -f "$b" ] || continue
    name=$(basename "$b")
    echo "== $name"
    { "$b" 2>&1; echo $? >"$work/$name.rc"; } | tee "$work/$name.out"
    rc=$(cat "$work/$name.rc")
    [ "$rc" = 0 ] || failed="$failed $name"
done
echo
echo "== summary"
for out in "$work"/*.out; do
    [ -f "$out" ] || continue
    name=$(basename "$out" .out)
    echo "-- $name"
    if [ "$(cat "$work/$name.rc")" = 0 ]; then
        grep -v '^[[:space:]]*$' "$out" | tail -n 3
    else
        echo "FAILED (exit $(cat "$work/$name.rc"))"
    fi
done
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
