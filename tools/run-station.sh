#!/bin/sh
# Starts the installed station and shows what runs: the trace and log facility
# first, since every daemon logs through it, then the process manager with the
# daemons marked to start in $prefix/conf/qzsuf (qzstart starts qzspmd when
# none runs). Stop the daemons with qzstop and tracing with tracectl -sp.
set -eu
prefix=${1:-/usr/QZ}
bin=$prefix/bin

if ! "$bin/tracectl" -ss >/dev/null 2>&1; then
    "$bin/tracectl" -st
fi

status=0
"$bin/qzstart" || status=$?
"$bin/qzstatus" || true
if [ "$status" -ne 0 ]; then
    echo "qzstart: $status daemon(s) failed to start; see $prefix/log/qzspmd.log" >&2
fi
echo "The station runs. Stop it with: $bin/qzstop (and tracing with: $bin/tracectl -sp)"
exit "$status"
