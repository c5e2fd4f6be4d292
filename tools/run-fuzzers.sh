#!/bin/sh
# Runs every libFuzzer target a fuzzing build made (the list qz_fuzzer writes
# to fuzz-targets.txt) for the given seconds each, over a fresh copy of its
# seed corpus, and ends with a table of target, runs and result. Each target
# runs through qz-isolate, as the tests do: harnesses that read or write the
# station's files find a tmpfs /usr/QZ, never a real installation.
#
# usage: run-fuzzers.sh BUILD_DIR SECONDS [PARALLEL]
#   PARALLEL  targets run at the same time (default 4, at most 4: the machine
#             is shared)
# Output of each target, its corpus copy and anything it found (crash-*,
# leak-*, timeout-*, oom-*) stay in BUILD_DIR/fuzz-runs/<target>/.
# Exit status: 0 when no target found anything, 1 otherwise, 2 on usage.
set -eu

[ $# -ge 2 ] || { echo "usage: run-fuzzers.sh BUILD_DIR SECONDS [PARALLEL]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-4}
case "$seconds" in '' | *[!0-9]*) echo "run-fuzzers: SECONDS is a whole number: $seconds" >&2; exit 2 ;; esac
case "$parallel" in '' | *[!0-9]* | 0) parallel=1 ;; esac
[ "$parallel" -le 4 ] || parallel=4
list=$build/fuzz-targets.txt
[ -s "$list" ] || { echo "run-fuzzers: no $list (configure with -DQZ_BUILD_FUZZ=ON)" >&2; exit 2; }
isolate=$(cd "$(dirname "$0")" && pwd)/qz-isolate
runs=$build/fuzz-runs
mkdir -p "$runs"

# One target: its result goes to the directory's "result" file as
# "<runs> <ok|FOUND <file>|FAILED <status>>".
run_one() {
    name=$1 corpus=$2
    dir=$runs/$name
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    cp -p "$corpus"/* "$dir/corpus/" 2>/dev/null || true
    status=0
    (cd "$dir" && "$isolate" "$build/fuzz/$name" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus") \
        >"$dir/log" 2>&1 || status=$?
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
    found=$(cd "$dir" && ls -d crash-* leak-* timeout-* oom-* slow-unit-* 2>/dev/null | grep -v '^slow-unit-' | head -n 1 || true)
    if [ -n "$found" ]; then
        echo "${executed:-?} FOUND $found" >"$dir/result"
    elif [ "$status" -ne 0 ]; then
        echo "${executed:-?} FAILED $status" >"$dir/result"
    else
        echo "${executed:-?} ok" >"$dir/result"
    fi
}

names=""
running=0
while read -r name corpus; do
    [ -n "$name" ] || continue
    if [ ! -x "$build/fuzz/$name" ]; then
        mkdir -p "$runs/$name"
        echo "- FAILED not-built" >"$runs/$name/result"
        names="$names $name"
        continue
    fi
    echo "run-fuzzers: $name for ${seconds}s"
    run_one "$name" "$corpus" &
    names="$names $name"
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait
        running=0
    fi
done <"$list"
wait

failed=0
printf '\n%-40s %12s  %s\n' TARGET RUNS RESULT
for name in $names; do
    read -r executed result <"$runs/$name/result" || { executed=? result="FAILED no-result"; }
    case "$result" in ok) ;; *) failed=1 ;; esac
    printf '%-40s %12s  %s\n' "$name" "$executed" "$result"
done
if [ "$failed" -ne 0 ]; then
    echo "run-fuzzers: a target found a fault or failed; see $runs/<target>/log" >&2
fi
exit "$failed"
