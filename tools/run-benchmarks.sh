#!/bin/sh
# Runs every benchmark program of a build (default: the benchmark build's), each
# to its end even when an earlier one failed, then prints one table of every
# goal the benchmarks stated (the "goal | ..." lines of bench/figures.h:
# anchor, figure, ratio, median, spread, met or not), with the figures they
# set beside an anchor without a goal ("figure | ...", "no goal stated"),
# and, for a benchmark that prints neither, its closing lines, with every
# line that says a figure's spread is too wide to trust. Exits non-zero when
# any benchmark failed.
#
# Only the programs named bench_* are benchmarks; the helpers they start live
# apart (bench/helpers), as does the store's killed writer, which measures no
# speed (bench-kills/, `make bench-kills`). A benchmark still running after BENCH_TIME_LIMIT
# seconds (default 1200) is ended and reported failed, so one that waits for
# ever (on a dialog nobody answers, a peer that never comes) cannot keep the
# others from running or the summary from being printed.
#
# Each benchmark runs in a session of its own, so that TERM or INT to this
# script (or to the make that started it) ends the benchmark and everything
# it started, at once: the script then says which ran, which was stopped and
# which never ran, and exits 130 (INT) or 143 (TERM).
#
# QZBENCH_QUICK=1 in the environment asks every benchmark for one short round
# (bench/figures.h): the run then shows that each still works, and its
# figures are not to be read.
set -u
dir=${1:-build/bench/bench}
limit=${BENCH_TIME_LIMIT:-1200}
case "$limit" in '' | *[!0-9]*) echo "BENCH_TIME_LIMIT must be a number of seconds" >&2; exit 2 ;; esac
[ -d "$dir" ] || { echo "no benchmarks in $dir" >&2; exit 1; }
work=$(mktemp -d) || exit 1
running=""  # the session id (= its leader's pid) of the benchmark running
follower="" # the tail that shows its output as it comes

# Ends the running benchmark's whole session: TERM, then KILL to whatever is
# still there a moment later.
stopRunning() {
    [ -n "$follower" ] && kill "$follower" 2>/dev/null
    [ -n "$running" ] || return 0
    kill -TERM "-$running" 2>/dev/null
    i=0
    # Its leader stays a zombie until waited for, so the session counts as
    # gone once nothing but zombies is left in it.
    while ps -o stat= --sid "$running" 2>/dev/null | grep -qv '^Z' && [ $i -lt 20 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    kill -KILL "-$running" 2>/dev/null
    wait "$running" 2>/dev/null
    running=""
}

# A benchmark's output is $work/NN.name.out (NN keeps the order they ran in)
# and its exit status NN.name.rc; one stopped by a signal has NN.name.stopped.
summary() {
    echo
    echo "== summary"
    table="$work/table"
    : >"$table"
    for out in "$work"/*.out; do
        [ -f "$out" ] || continue
        base=${out%.out}
        name=${base##*/}
        name=${name#*.}
        if [ -f "$base.stopped" ]; then
            printf '%s|STOPPED (by a signal before its end)\n' "$name" >>"$table"
            continue
        fi
        rc=$(cat "$base.rc" 2>/dev/null || echo "?")
        case "$rc" in
        0)
            if grep -q -e '^goal | ' -e '^figure | ' "$out"; then
                sed -n -e 's/^goal | //p' -e 's/^figure | //p' "$out" | while IFS= read -r g; do
                    printf '%s|%s\n' "$name" "$g" >>"$table"
                done
            else
                # No stated goal: the closing lines, as the benchmark wrote them.
                grep -v -e '^[[:space:]]*$' -e '^warning ' "$out" | tail -n 3 | while IFS= read -r l; do
                    printf '%s|(no goal line) %s\n' "$name" "$l" >>"$table"
                done
            fi
            grep '^warning ' "$out" | while IFS= read -r l; do printf '%s|%s\n' "$name" "$l" >>"$table"; done
            ;;
        124 | 137) printf '%s|FAILED (still running after the time limit of %s s)\n' "$name" "$limit" >>"$table" ;;
        *) printf '%s|FAILED (exit %s)\n' "$name" "$rc" >>"$table" ;;
        esac
    done
    printf 'benchmark|goal|anchor|ours|ratio (median)|spread|bound|verdict\n' | cat - "$table" |
        awk -F'|' '
            { for (i = 1; i <= NF; ++i) { gsub(/^ +| +$/, "", $i); cell[NR, i] = $i
                  if ((i == 1 || NF > 2) && length($i) > w[i]) w[i] = length($i) }
              n[NR] = NF }
            END { for (r = 1; r <= NR; ++r) {
                      line = sprintf("%-*s", w[1], cell[r, 1])
                      if (n[r] <= 2) line = line "  " cell[r, 2]
                      else for (i = 2; i <= n[r]; ++i) line = line sprintf("  %-*s", w[i], cell[r, i])
                      sub(/ +$/, "", line); print line } }'
    # The verdict is a goal line's last field.
    awk -F'|' 'NF > 2 { v = $NF; sub(/^ +/, "", v)
                        if (v ~ /^met/) ++met; else if (v ~ /^goal not met/) ++missed }
               END { printf "goals: %d met, %d not met\n", met, missed }' "$table"
    # How long each took, the longest first, and the whole run: `make bench`
    # is to end within 20 minutes on the development machine, and the
    # longest are where that is won or lost.
    times=""
    for t in "$work"/*.time; do
        [ -f "$t" ] || continue
        base=${t%.time}
        times="$times$(cat "$t") ${base##*/[0-9][0-9].}
"
    done
    [ -n "$times" ] && printf '%s' "$times" | sort -rn | awk '{ s = s " " $2 "=" $1 "s" } END { print "seconds each, the longest first:" s }'
    whole=$(($(date +%s) - started))
    # The machine's load beside the time: a run on a machine others load
    # takes longer, and its figures say less.
    echo "load averages (1, 5, 15 minutes): at the start $startLoad, at the end $(loadNow)"
    if [ "$whole" -le 1200 ]; then
        echo "whole run: $whole s (within 20 minutes)"
    else
        echo "whole run: $whole s (past 20 minutes)"
    fi
}

# On TERM or INT: the running benchmark ends with everything it started, the
# benchmarks that did not run are named as such (not failed), and the script
# exits at once.
interrupted() {
    sig=$1
    trap '' INT TERM
    [ -n "$running" ] && : >"$work/$current.stopped"
    stopRunning
    summary
    [ -n "$notrun" ] && echo "not run (stopped by $sig before their turn):$notrun"
    rm -rf "$work"
    [ "$sig" = INT ] && exit 130
    exit 143
}
trap 'interrupted INT' INT
trap 'interrupted TERM' TERM
trap 'stopRunning; rm -rf "$work"' EXIT

loadNow() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null; }
started=$(date +%s)
startLoad=$(loadNow)
echo "load averages (1, 5, 15 minutes) at the start: $startLoad"
notrun=""
for b in "$dir"/bench_*; do
    [ -x "$b" ] && [ -f "$b" ] && notrun="$notrun ${b##*/}"
done
failed=""
n=0
current=""
for b in "$dir"/bench_*; do
    [ -x "$b" ] && [ -f "$b" ] || continue
    name=${b##*/}
    n=$((n + 1))
    current=$(printf '%02d.%s' "$n" "$name")
    notrun=$(echo "$notrun" | sed "s/ $name\( \|\$\)/\1/")
    notrun=${notrun:+ ${notrun# }}
    echo "== $name"
    : >"$work/$current.out"
    began=$(date +%s)
    # setsid: the benchmark leads a session of its own (a child of this shell
    # never leads a process group, so setsid needs no fork and $! is the
    # session's id); timeout, in it, ends the whole group at the limit.
    setsid timeout --kill-after=10 "$limit" "$b" >"$work/$current.out" 2>&1 </dev/null &
    running=$!
    tail -n +1 -f --pid="$running" "$work/$current.out" 2>/dev/null &
    follower=$!
    # wait returns early when a trapped signal comes, so the trap runs at once.
    wait "$running"
    rc=$?
    running=""
    wait "$follower" 2>/dev/null
    follower=""
    echo "$rc" >"$work/$current.rc"
    echo "$(($(date +%s) - began))" >"$work/$current.time"
    echo "== $name: $(cat "$work/$current.time") s"
    [ "$rc" = 0 ] || failed="$failed $name"
done
summary
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
