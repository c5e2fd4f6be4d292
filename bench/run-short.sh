#!/bin/sh
# A benchmark's short form as a test (QZBENCH_QUICK, bench/figures.h): the
# program and its arguments. It passes when the benchmark ends with status 0
# and printed at least one goal or figure line, the lines
# tools/run-benchmarks.sh gathers into the table of every goal; a benchmark
# that stopped printing them would leave that table without its row.
set -u
[ $# -ge 1 ] || { echo "usage: run-short.sh PROGRAM [ARGUMENTS]" >&2; exit 2; }
out=$(mktemp) || exit 1
status=$(mktemp) || exit 1
trap 'rm -f "$out" "$status"' EXIT
# The output goes to a file, shown once the benchmark has ended: a process it
# left behind on a failing path still holding its output cannot keep the
# test from ending, as it would a pipe's reader.
"$@" >"$out" 2>&1
echo $? >"$status"
cat "$out"
rc=$(cat "$status")
if [ "$rc" != 0 ]; then
    echo "run-short.sh: ${1##*/} ended with status $rc" >&2
    exit 1
fi
if ! grep -q -e '^goal | ' -e '^figure | ' "$out"; then
    echo "run-short.sh: ${1##*/} printed no goal or figure line (qzbench::goalLine, boundLine, figureLine)" >&2
    exit 1
fi
