#!/bin/sh
# Starts the installed station: the trace and log facility first, since every
# daemon logs through it, then shows what runs.
set -eu
prefix=${1:-/usr/QZ}
bin=$prefix/bin

if ! "$bin/tracectl" -ss >/dev/null 2>&1; then
    "$bin/tracectl" -st
fi
"$bin/tracectl" -ss
echo
echo "Station installed in $prefix; logs in $prefix/log. Stop tracing with: $bin/tracectl -sp"
