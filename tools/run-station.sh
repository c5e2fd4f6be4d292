#!/bin/sh
# Starts the installed station and shows what runs: the trace and log facility
# first, since every daemon logs through it, then the process manager with the
# daemons marked to start in $prefix/conf/qzsuf (qzstart starts qzspmd when
# none runs), and last the map program (run-map.sh). Stop the daemons with
# qzstop and tracing with tracectl -sp; end the map program with File, Exit.
set -eu
prefix=${1:-/usr/QZ}
bin=$prefix/bin

if ! "$bin/tracectl" -ss >/dev/null 2>&1; then
    "$bin/tracectl" -st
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
        pid=$(cat "$prefix/pids/zrsecltd_pid" 2>/dev/null || true)
        if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
            "$bin/zrsecltd" || echo "zrsecltd did not start" >&2
        fi
        ;;
esac

status=0
"$bin/qzstart" || status=$?
"$bin/qzstatus" || true
if [ "$status" -ne 0 ]; then
    echo "qzstart: $status daemon(s) failed to start; see $prefix/log/qzspmd.log" >&2
fi
echo "The station runs. Stop it with: $bin/qzstop (and tracing with: $bin/tracectl -sp)"

# Last, the map program on the operator's display (or an Xvfb of its own).
map=0
"$(dirname "$0")/run-map.sh" "$prefix" || map=$?
[ "$status" -ne 0 ] || status=$map
exit "$status"
