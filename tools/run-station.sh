#!/bin/sh
# Starts the installed station and shows what runs: the trace and log facility
# first, since every daemon logs through it, then the process manager with the
# daemons marked to start in $prefix/conf/qzsuf (qzstart starts qzspmd when
# none runs), and last the map program (run-map.sh). Stop the daemons with
# qzstop and tracing with tracectl -sp; end the map program with File, Exit.
#
# Over a station that runs a build installed before (make run of a new build:
# the installation replaced the programs and libraries that its processes
# run), each part is first stopped as its own command stops it and then
# started below on the installed build, each with a line: the map program
# (run-map.sh --stop), the process manager with its daemons (qzstop), the
# security client daemon, and the trace facility with its readers
# (tracectl -sp, then what root's records name), whose tracing is said.
set -eu
prefix=${1:-/usr/QZ}
here=$(cd "$(dirname "$0")" && pwd)
# What makes a process the station's, shared with run-map.sh and the uninstall.
. "$here/station-procs.shlib"
sp_who=run-station

# Root's processes of this installation that run a file it replaced, as
# "PID:START program" a line (held: see station-procs.shlib).
replaced_processes() {
    for p in /proc/[0-9]*; do
        pid=${p#/proc/}
        prog=$(station_program "$pid") || continue
        runs_replaced "$pid" && h=$(pid_and_start "$pid") || continue
        printf '%s %s\n' "$h" "$prog"
    done
}
# Of those, the ones running the program.
old_of() {
    printf '%s\n' "$old" | awk -v prog="$bin/$1" '$2 == prog { print $1 }'
}
is_old() { printf '%s\n' "$old" | awk -v pid="${1%%:*}" '{ split($1, h, ":") } h[1] == pid { found = 1 } END { exit !found }'; }
# Each line of held processes named.
name_all() { for h in $(printf '%s\n' "$1" | cut -d' ' -f1); do printf '  %s\n' "$(named "$h")"; done; }
# Other users' processes of the installed programs that run the build
# installed before: theirs to end and start again, so named, never
# signalled, and no reason to stop or keep anything of root's.
users_replaced() {
    for p in /proc/[0-9]*; do
        pid=${p#/proc/}
        users_station_program "$pid" >/dev/null && runs_replaced "$pid" && echo "$pid"
    done
}

# The tracectl commands that turn on again the tracing of the report's
# lines ("SUBSYSTEM MASK", the mask in hex) with the trace file the report
# named (".TRCx" after the name the operator gave; "stdout" for none): one
# command for each mask, the first making the port with the file. A mask
# with a bit no trace kind names is given as it was, for the operator.
tracing_again() {
    awk -v tracectl="$bin/tracectl" -v file="$1" '
        function quoted(t) { return t ~ /^[A-Za-z0-9_.\/-]+$/ ? t : "'"'"'" t "'"'"'" }
        function hexval(t,   i, v) {
            v = 0
            t = tolower(t)
            for (i = 1; i <= length(t); i++) v = v * 16 + index("0123456789abcdef", substr(t, i, 1)) - 1
            return v
        }
        BEGIN {
            split("HDRIN HDROUT PDUIN PDUOUT PROC STATE ERROR LOGGING LOOPBACK", kind, " ")
            sub(/\.TRCx$/, "", file)
        }
        NF == 2 {
            if (!($2 in subs)) order[++n] = $2
            subs[$2] = subs[$2] " " quoted($1)
        }
        END {
            for (i = 1; i <= n; i++) {
                m = hexval(order[i]); kinds = ""
                for (k = 1; k <= 9; k++) {
                    bit = 2 ^ (32 - k)
                    if (int(m / bit) % 2 == 1) { kinds = kinds " " kind[k]; m -= bit }
                }
                if (m != 0 || kinds == "") { print "(trace mask " order[i] " of" subs[order[i]] ": no trace kinds name it)"; continue }
                line = tracectl " -tn" kinds " -e" subs[order[i]]
                if (!made && file != "" && file != "stdout") line = line " -f " quoted(file)
                made = 1
                print line
            }
        }'
}

old=$(replaced_processes)
restart_daemons=""
# What this start ends and starts again, held: the map programs with what
# they started, the process managers with their daemons, the security client
# daemon, the trace readers. A process of the old build outside these was
# started by hand: it is named at the end, running or not.
restarted=""
if [ -n "$old" ]; then
    echo "Processes of the station run the build installed before:"
    name_all "$old"
    # The map program first: it is a client of the daemons and writes
    # trace records.
    for p in $(map_programs); do
        if is_old "$p" || [ -n "$(tree_of "$p" | while read -r c; do is_old "$c" && echo "$c"; done)" ]; then
            echo "The map program (pid ${p%%:*}) ran the build installed before: ending it as run-map.sh --stop does; it starts again below."
            restarted="$restarted $(tree_of $(map_programs))"
            "$here/run-map.sh" --stop "$prefix" | sed 's/^/  /'
            break
        fi
    done
    # The process manager and its daemons, as qzstop stops them (the
    # daemons that a plain qzstop leaves by name); those that ran start
    # again below, as qzstart starts them.
    pmds=$(old_of qzspmd)
    for p in /proc/[0-9]*; do
        [ "$(station_program "${p#/proc/}")" = "$bin/qzspmd" ] && m=$(pid_and_start "${p#/proc/}") || continue
        for c in $(tree_of "$m"); do
            if is_old "$c"; then pmds="$pmds $m"; break; fi
        done
    done
    pmds=$(echo $pmds | tr ' ' '\n' | sort -u | tr '\n' ' ')
    if [ -n "${pmds% }" ]; then
        status_before=$("$bin/qzstatus" 2>/dev/null || true)
        restart_daemons=$(echo "$status_before" | sed -n 's/^\([^:]*\): running, pid [0-9].*$/\1/p' | tr '\n' ' ')
        echo "The process manager (pid $(for m in $pmds; do printf '%s ' "${m%%:*}"; done | sed 's/ $//')) and its daemons ran the build installed before: stopping them as qzstop does; qzstart starts them again below${restart_daemons:+ (${restart_daemons% })}."
        # Root's processes below the managers are waited for; another
        # user's (a restricted application the security daemon started as
        # its user) is that user's: named once, it runs on.
        tree=$(tree_of $pmds)
        restarted="$restarted $tree"
        for h in $(users_in_tree_of $pmds); do
            echo "run-station: pid $(named "$h") runs below the process manager as another user: it is that user's, not waited for, and runs on"
        done
        "$bin/qzstop" >/dev/null 2>&1 || true
        left=$("$bin/qzstatus" 2>/dev/null | sed -n 's/^\([^:]*\): .*, pid [0-9][0-9]*$/\1/p')
        [ -z "$left" ] || "$bin/qzstop" $left >/dev/null 2>&1 || true
        # A manager ends after a plain qzstop that left nothing running; one
        # that still runs (it kept a daemon stopped by name, or did not take
        # the command of this build's qzstop) is asked by its signal, which
        # stops its daemons as qzstop does and ends it.
        daemons=$(for c in $tree; do case " $pmds " in *" $c "*) ;; *) echo "$c" ;; esac; done)
        gone_within 600 $daemons || true
        gone_within 50 $pmds || send TERM "$bin/qzspmd" $pmds
        if ! gone_within 600 $tree; then
            echo "run-station: the process manager of the build installed before did not stop in 2 minutes; see $prefix/log/qzspmd.log" >&2
            exit 1
        fi
    fi
    # The security client daemon of a client station: its stop, then its
    # signal; it starts again below.
    for p in $(old_of zrsecltd); do
        echo "The security client daemon (pid ${p%%:*}) ran the build installed before: stopping it; it starts again below."
        restarted="$restarted $p"
        "$bin/zrsecltd" -Q >/dev/null 2>&1 || true
        gone_within 100 "$p" || send TERM "$bin/zrsecltd" "$p"
        gone_within 300 "$p" || { echo "run-station: zrsecltd, pid ${p%%:*}, did not stop" >&2; exit 1; }
    done
    # The trace facility: its readers run the build installed before, and
    # the installed tracectl may not know the facility's objects. tracectl
    # -sp removes what it knows; the readers left are ended, and the
    # objects left are removed by root's records of them. What it had on
    # is said from the note that the installation took with the tracectl
    # of that build.
    readers=$(old_of ntl_reader)
    facility_unknown=0
    if ! "$bin/tracectl" -ss >/dev/null 2>&1 && [ -f "$prefix/pids/ipc.ntl.table" ]; then
        sp_rec=$prefix/pids/ipc.ntl.table
        if [ ! -L "$sp_rec" ] && read -r k sp_id sp_key rest <"$sp_rec" && [ "$k" = m ]; then
            sp_table=shm sp_creator=10
            recorded_object && facility_unknown=1
        fi
    fi
    if [ -n "$readers" ] || [ "$facility_unknown" -eq 1 ]; then
        note=$prefix/pids/tracectl.installed-before
        # A facility that this tracectl stops keeps its generation word, so
        # that a program of the old library that runs on takes up the new
        # facility at its next record; one it does not know goes whole.
        timeout 60 "$bin/tracectl" -sp >/dev/null 2>&1 || facility_unknown=1
        restarted="$restarted $readers"
        send TERM "$bin/ntl_reader" $readers
        gone_within 300 $readers ||
            echo "run-station: trace readers of the build installed before did not end: $(for r in $readers; do printf '%s ' "${r%%:*}"; done)" >&2
        if [ "$facility_unknown" -eq 1 ]; then
            remove_recorded_ipc "ntl.*"
            remove_recorded_ipc "tracectl.*"
        fi
        echo "The trace facility ran the build installed before: it is removed and made anew below, with the installed build's log classes."
        if [ -f "$note" ] && [ ! -L "$note" ]; then
            # The subsystems' lines of the report's sections: "NAME  CLASSES"
            # of the log, "NAME  MASK" of each trace port.
            lines() { sed -n '/^Subsystem Name:/,/^$/{/^Subsystem Name:/d; /^$/d; s/[[:space:]][[:space:]]*/ /g; p}'; }
            log_before=$(sed '/^Tracing Information:/,$d' "$note" | lines)
            traced=$(sed -n '/^Tracing Information:/,$p' "$note" | lines)
            trace_file=$(sed -n 's/^Trace Filename:[[:space:]]*\(..*\)$/\1/p' "$note" | head -n 1)
            if [ -n "$traced" ]; then
                echo "  Tracing that was on is off now${trace_file:+, its file $trace_file}; subsystem and trace mask:"
                echo "$traced" | sed 's/^/    /'
                echo "  It is turned on again with:"
                echo "$traced" | tracing_again "$trace_file" | sed 's/^/    /'
            else
                echo "  No tracing was on."
            fi
        else
            echo "  What tracing was on is not known: the installation found no trace facility to ask."
        fi
        rm -f "$note"
    fi
fi
rm -f "$prefix/pids/tracectl.installed-before"

if ! "$bin/tracectl" -ss >/dev/null 2>&1; then
    "$bin/tracectl" -st
fi
# Log classes set on the facility that was removed, where the new one's differ.
if [ -n "${log_before:-}" ]; then
    now=$("$bin/tracectl" -ss LOG 2>/dev/null | lines)
    changed=$(echo "$log_before" | grep -vxF -e "$now" || true)
    if [ -n "$changed" ]; then
        echo "  Log classes set before are the installed build's again (tracectl -l sets them); subsystem and class before:"
        echo "$changed" | sed 's/^/    /'
    fi
fi

# A client station (ZRSERVER, or the first word of $prefix/conf/server, names
# another host) runs the security client daemon as root with the station.
server=${ZRSERVER:-}
if [ -z "$server" ] && [ -r "$prefix/conf/server" ]; then
    server=$(sed -n 's/^[[:space:]]*\([^#[:space:]][^[:space:]]*\).*/\1/p' "$prefix/conf/server" | head -n 1)
fi
case "$server" in
    "" | localhost | 127.* | ::1 | "$(hostname)" | "$(hostname -f 2>/dev/null || hostname)") ;;
    *)
        # Its pid file names it while that pid is root's zrsecltd: a pid
        # another process took since is no daemon running.
        pid=$(sed -n '1s/^\([0-9][0-9]*\)$/\1/p' "$prefix/pids/zrsecltd_pid" 2>/dev/null || true)
        h=""
        [ -z "$pid" ] || h=$(pid_and_start "$pid") || h=""
        if [ -z "$h" ] || ! still_as_judged "$h" "$bin/zrsecltd"; then
            "$bin/zrsecltd" || echo "zrsecltd did not start" >&2
        fi
        ;;
esac

status=0
"$bin/qzstart" || status=$?
# Daemons that ran before the restart and that a plain qzstart leaves (those
# started only when named).
again=""
for d in $restart_daemons; do
    "$bin/qzstatus" "$d" 2>/dev/null | grep -q "^$d: running, pid " || again="$again $d"
done
[ -z "$again" ] || "$bin/qzstart" $again || status=$?
"$bin/qzstatus" || true
if [ "$status" -ne 0 ]; then
    echo "qzstart: $status daemon(s) failed to start; see $prefix/log/qzspmd.log" >&2
fi
echo "The station runs. Stop it with: $bin/qzstop (and tracing with: $bin/tracectl -sp)"

# Last, the map program on the operator's display (or an Xvfb of its own).
map=0
"$(dirname "$0")/run-map.sh" "$prefix" || map=$?
[ "$status" -ne 0 ] || status=$map

# Whatever of root's still runs the build installed before was started by
# hand (or outside this script's reach), and so was a process of the old
# build that this start did not end but that ended meanwhile (a program
# started by hand that ended with the daemons it used, such as the mail
# tool): each is named, for its owner to start again, and the status is 1.
if [ -n "$old" ]; then
    left=$(replaced_processes)
    ended=""
    restarted=" $(echo $restarted) "
    for h in $(printf '%s\n' "$old" | cut -d' ' -f1); do
        case "$restarted" in *" $h "*) continue ;; esac
        still_as_judged "$h" "*" || ended="$ended $h"
    done
    if [ -z "$left" ] && [ -z "$ended" ]; then
        echo "Every process of the station runs the installed build."
    fi
    if [ -n "$left" ]; then
        echo "run-station: these processes of the station still run the build installed before; end them and start them again:" >&2
        name_all "$left" >&2
        [ "$status" -ne 0 ] || status=1
    fi
    if [ -n "$ended" ]; then
        echo "run-station: these programs of the station, started by hand, ended with the build installed before; start them again:" >&2
        for h in $ended; do
            printf '%s\n' "$old" | awk -v h="$h" '$1 == h { sub(/^[^ ]* /, ""); print }' | while IFS= read -r prog; do
                printf '  %s %s\n' "${h%%:*}" "$(escaped "$prog")"
            done
        done >&2
        [ "$status" -ne 0 ] || status=1
    fi
fi
# Other users' processes of the installed programs that run the build
# installed before (an operator's map program, say) are theirs: named, and
# they run the installed build once their user starts them again.
for pid in $(users_replaced); do
    printf 'run-station: pid %s runs the build installed before as another user; that user ends it and starts it again\n' "$(named "$pid")"
done
# Programs of other installations or users that loaded the station's
# libraries as installed before keep them. Where this build's tracectl
# stopped the old trace facility they take up the new one at their next
# record; where it did not know it, the one they keep attached is gone and
# their records fail until they are started again.
for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    in_this_namespace "$pid" || continue
    case "$(exe_of "$pid" 2>/dev/null)" in "$bin"/*) continue ;; esac
    maps_replaced "$pid" "$sp_lib/" || continue
    if [ "${facility_unknown:-0}" -eq 1 ]; then
        printf "run-station: pid %s runs the station's libraries as installed before: its trace and log records fail until it is started again\n" "$(named "$pid")" >&2
    else
        printf "run-station: pid %s runs the station's libraries as installed before: start it again to run the installed build\n" "$(named "$pid")" >&2
    fi
done
exit "$status"
