#!/bin/sh
# Removes an installed station (what "make uninstall" runs): stops its
# daemons, the process manager, the trace facility and the map program that
# "make run" started, then deletes the installed tree. What the
# installation wrote outside it is left in place,
# since other stations or programs may rely on it: the services added to
# /etc/services, the group qz and the credential engine's /etc/gxqcfg.
#
# usage: uninstall-station.sh [PREFIX]   (default /usr/QZ)
set -u
prefix=${1:-/usr/QZ}
case "$prefix" in
    /*/*) ;;
    *) echo "uninstall: refusing to remove \"$prefix\": not an installation directory" >&2; exit 2 ;;
esac
prefix=${prefix%/}
if [ ! -d "$prefix" ] || [ -z "$(find "$prefix" -mindepth 1 ! -type d -print -quit)" ]; then
    [ ! -d "$prefix" ] || find "$prefix" -depth -type d -empty -delete 2>/dev/null
    echo "uninstall: nothing is installed in $prefix"
    exit 0
fi
if [ ! -x "$prefix/bin/qzstart" ] && [ ! -x "$prefix/bin/tracectl" ]; then
    echo "uninstall: $prefix holds no station (no bin/qzstart or bin/tracectl); nothing removed" >&2
    exit 2
fi
bin=$prefix/bin

# Processes running one of the station's programs, as "pid program".
running() {
    for p in /proc/[0-9]*; do
        exe=$(readlink "$p/exe" 2>/dev/null) || continue
        case "$exe" in "$bin"/*) echo "${p#/proc/} $exe" ;; esac
    done
}

if [ -x "$bin/qzstop" ]; then
    "$bin/qzstop" >/dev/null 2>&1
    # Daemons marked QZs_NO_STOP outlive a plain qzstop: name them.
    left=$("$bin/qzstatus" 2>/dev/null | sed -n 's/^\([^:]*\): .*, pid [0-9][0-9]*$/\1/p')
    [ -z "$left" ] || "$bin/qzstop" $left >/dev/null 2>&1
fi
if [ -x "$bin/zrsecltd" ] && [ -s "$prefix/pids/zrsecltd_pid" ]; then
    "$bin/zrsecltd" -Q >/dev/null 2>&1
fi
if [ -x "$bin/tracectl" ]; then
    "$bin/tracectl" -sp >/dev/null 2>&1
fi
# The map programs that run-map.sh started, and the Xvfb it started for
# them: each only while its pid still names that program.
for f in "$prefix"/pids/qzw_run.*.pid "$prefix/pids/qzw_run.xvfb"; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    pid=$(sed -n '1s/^\([0-9][0-9]* \)\{0,1\}\([0-9][0-9]*\)$/\2/p' "$f")
    [ -n "$pid" ] || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
        "$bin/qzw_binary" | */Xvfb) kill "$pid" 2>/dev/null ;;
    esac
done

# The daemons take a moment to end; a tree is never pulled from under a
# running program.
tries=0
while [ -n "$(running)" ] && [ $tries -lt 30 ]; do
    sleep 1
    tries=$((tries + 1))
done
if [ -n "$(running)" ]; then
    echo "uninstall: these programs of the station still run; stop them and try again:" >&2
    running >&2
    exit 1
fi

# Directories that are mount points (the whole tree, or parts of it, may be
# mounted) are emptied and stay; everything else goes.
find "$prefix" -depth -mindepth 1 -exec sh -c 'for f; do
    if [ -d "$f" ] && [ ! -L "$f" ]; then mountpoint -q "$f" || rmdir "$f"; else rm -f "$f"; fi
done' sh {} +
rmdir "$prefix" 2>/dev/null || mountpoint -q "$prefix"
if [ -n "$(find "$prefix" -mindepth 1 ! -type d -print -quit 2>/dev/null)" ]; then
    echo "uninstall: $prefix could not be removed completely" >&2
    exit 1
fi
echo "The station is stopped and $prefix removed."
echo "Left in place: the station's entries in /etc/services, the group qz and /etc/gxqcfg;"
echo "remove them by hand when nothing else uses them."
