#!/bin/sh
# Runs every benchmark program of a build (default: the benchmark build's), each
# to its end even when an earlier one failed, then repeats the closing lines
# of each (its anchor, its own figure and the ratio) together, with every
# line that says a figure's spread is too wide to trust. Exits non-zero
# when any benchmark failed.
#
# Only the programs named bench_* are benchmarks; the helpers they start live
# apart (bench/helpers). A benchmark still running after BENCH_TIME_LIMIT
# seconds (default 1200) is ended and reported failed, so one that waits for
# ever (on a dialog nobody answers, a peer that never comes) cannot keep the
# others from running or the summary from being printed.
set -u
dir=${1:-build/bench/bench}
limit=${BENCH_TIME_LIMIT:-1200}
case "$limit" in '' | *[!0-9]*) echo "BENCH_TIME_LIMIT must be a number of seconds" >&2; exit 2 ;; esac
[ -d "$dir" ] || { echo "no benchmarks in $dir" >&2; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
failed=""
for b in "$dir"/bench_*; do
    [ -x "$b" ] && [ -f "$b" ] || continue
    name=$(basename "$b")
    echo "== $name"
    { timeout --kill-after=10 "$limit" "$b" 2>&1; echo $? >"$work/$name.rc"; } | tee "$work/$name.out"
    rc=$(cat "$work/$name.rc")
    [ "$rc" = 0 ] || failed="$failed $name"
done
echo
echo "== summary"
for out in "$work"/*.out; do
    [ -f "$out" ] || continue
    name=$(basename "$out" .out)
    echo "-- $name"
    rc=$(cat "$work/$name.rc")
    case "$rc" in
    0)
        # The closing lines, then every figure said too wide to trust.
        grep -v -e '^[[:space:]]*$' -e '^warning ' "$out" | tail -n 3
        grep '^warning ' "$out"
        ;;
    124 | 137) echo "FAILED (still running after the time limit of $limit s)" ;;
    *) echo "FAILED (exit $rc)" ;;
    esac
done
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
