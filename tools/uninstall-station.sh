#!/bin/sh
# Removes an installed station (what "make uninstall" runs): stops its
# daemons, the process manager, the trace facility, the map program that
# "make run" started and the Xvfb and window manager it started for it,
# then deletes the installed programs, libraries, logs (the window
# manager's own log, pids/openbox/openbox.log, with the records) and the rest of
# the tree, and the paging queue's shared memory. The station's data stays unless PURGE=1 is given: the databases
# (the maps and the objects) and the configuration (conf and security,
# with the accounts), so that an installation made again finds them. What
# the installation wrote outside the tree is left in place, since other
# stations or programs may rely on it: the services added to
# /etc/services, the group qz, the credential engine's /etc/gxqcfg and the
# font alias of the open monitor; the closing words name it.
#
# usage: [PURGE=1] uninstall-station.sh [PREFIX]   (default /usr/QZ)
set -u
prefix=${1:-/usr/QZ}
case "$prefix" in
    /*/*) ;;
    *) echo "uninstall: refusing to remove \"$prefix\": not an installation directory" >&2; exit 2 ;;
esac
prefix=${prefix%/}
purge=0
[ "${PURGE:-0}" = 0 ] || [ -z "${PURGE:-}" ] || purge=1
# What stays without PURGE=1, each with what it holds.
kept="databases conf security"
holds() {
    case "$1" in
        databases) echo "the maps and the objects" ;;
        conf) echo "the station's configuration" ;;
        security) echo "the accounts, secrets and security settings" ;;
    esac
}
# The station's own directories directly under the prefix. One of them may
# be a file system of its own (the logs on a disk of their own): it is
# emptied and stays. Any other mount point in the tree is not the station's
# and stays as it is, with what it holds.
own="bin lib conf log pids sockets databases security registration help fields filters install KSL tmp
service lrf backgrounds bitmaps symbols nls man mibs include examples doc spool PD xxmap online_help"
# Where the tree walker stays, root's alone, with the kept data: a purge
# after this uninstall needs it once bin/ is gone, on a machine that may
# have no build of the station at all. The purge takes it last.
walker_place=uninstall

here=$(cd "$(dirname "$0")" && pwd)
# What makes a process the station's (in_this_namespace, recorded, tree_of, ...).
. "$here/station-procs.shlib"
. "$here/whole-file.shlib"
sp_who=uninstall

# The tree goes through qzrmtree, which walks it by descriptors: no name
# there (whatever it holds: a newline, a trailing blank) and no directory
# swapped for a link while it runs leads it outside the tree, and it decides
# at each directory, as it comes to it, whether that is a mount point, here
# or in another mount namespace (the kernel takes a removed directory's
# mounts away in every namespace, with whatever runs on them there: a
# station that a test or a benchmark isolated, say). Such a directory stays,
# emptied; of the mount points here the walk enters only the station's own
# directories (above), and leaves every other as it is. The installed
# qzrmtree, the one an earlier uninstall kept, or the build's, runs from a
# copy in a directory of root's own, since the walk takes the installed
# programs away.
# The kept walker is run only where root alone can have put it.
kept_walker() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ -x "$1" ] && [ "$(stat -c %u "$1")" = 0 ] &&
        [ ! -L "${1%/*}" ] && [ "$(stat -c '%u %a' "${1%/*}")" = "0 700" ]
}
rmtree=""
for w in "$bin/qzrmtree" "$prefix/$walker_place/qzrmtree" "$here"/../build/*/bin/qzrmtree; do
    [ -f "$w" ] && [ -x "$w" ] || continue
    [ "$w" != "$prefix/$walker_place/qzrmtree" ] || kept_walker "$w" || continue
    walker_dir=$(mktemp -d) || break
    trap 'rm -f "$walker_dir/qzrmtree"; rmdir "$walker_dir"' EXIT
    cp "$w" "$walker_dir/qzrmtree" && rmtree=$walker_dir/qzrmtree
    break
done
need_rmtree() {
    [ -z "$rmtree" ] || return 0
    echo "uninstall: qzrmtree, which removes the tree, is neither in $bin or $prefix/$walker_place nor built under $here/../build; nothing removed (make build-run builds it)" >&2
    exit 1
}

# The walk over the prefix, with the station's own directories named and
# the options given.
walk_prefix() {
    for d in $own; do set -- -o "$d" "$@"; done
    "$rmtree" "$@" "$prefix"
}

# Empties the prefix but for what stays (nothing with PURGE=1).
empty_prefix() {
    if [ "$purge" -eq 1 ]; then
        walk_prefix
    else
        walk_prefix -k databases -k conf -k security -k "$walker_place"
    fi
}

# Puts the walker in its kept place, made afresh: the prefix is root's
# alone (nobody else can have put a name there), or the walker is not kept.
keep_walker() {
    w=$prefix/$walker_place
    [ "$(stat -c '%u' "$prefix")" = 0 ] && [ -z "$(find "$prefix" -maxdepth 0 -perm /022)" ] || return 1
    if [ -L "$w" ] || { [ -e "$w" ] && [ ! -d "$w" ]; }; then rm -f "$w" || return 1; fi
    # Another file system mounted at the name is not the station's to use.
    if [ -d "$w" ] && "$rmtree" -m "$w" >/dev/null 2>&1; then return 1; fi
    [ -d "$w" ] || mkdir -m 0700 "$w" || return 1
    chown 0:0 "$w" && chmod 0700 "$w" &&
        { new=$(aside_of "$w/qzrmtree") && cp "$rmtree" "$new" && chmod 0700 "$new" && put_whole "$new" "$w/qzrmtree"; }
}

# The prefix itself, emptied, goes unless it is a mount point; when it
# stays, the reason is said (and the status is 1).
drop_prefix() {
    if where=$("$rmtree" -m "$prefix" 2>/dev/null) && [ -n "$where" ]; then
        echo "$prefix itself stays, empty: it is a mount point $where."
        return 1
    fi
    rmdir "$prefix" 2>/dev/null || true
}

# Says what stayed; the hint names the way to remove it too.
tell_kept() {
    said=0
    for k in $kept; do
        [ -e "$prefix/$k" ] || continue
        [ "$said" -eq 1 ] || echo "Kept (remove them too with: make uninstall PURGE=1):"
        said=1
        echo "  $prefix/$k: $(holds "$k")"
    done
    if kept_walker "$prefix/$walker_place/qzrmtree"; then
        [ "$said" -eq 1 ] || echo "Kept (remove them too with: make uninstall PURGE=1):"
        echo "  $prefix/$walker_place: qzrmtree, which removes them (root's alone)"
    fi
}

if [ ! -d "$prefix" ] || [ -z "$(find "$prefix" -mindepth 1 ! -type d -print -quit)" ]; then
    if [ -d "$prefix" ] && [ ! -L "$prefix" ] && [ -n "$rmtree" ] && walk_prefix 2>/dev/null; then
        "$rmtree" -m "$prefix" >/dev/null 2>&1 || rmdir "$prefix" 2>/dev/null
    fi
    echo "uninstall: nothing is installed in $prefix"
    exit 0
fi
if [ ! -x "$prefix/bin/qzstart" ] && [ ! -x "$prefix/bin/tracectl" ]; then
    # What an earlier uninstall kept is all there is (beside emptied
    # directories): PURGE=1 takes it.
    left=""
    for f in "$prefix"/* "$prefix"/.[!.]* "$prefix"/..?*; do
        [ -e "$f" ] || [ -L "$f" ] || continue
        for k in $kept $walker_place; do [ "$f" = "$prefix/$k" ] && continue 2; done
        left=$left$(find "$f" ! -type d -print -quit)
    done
    if [ -z "$left" ]; then
        if [ "$purge" -eq 0 ]; then
            echo "uninstall: no station is installed in $prefix; only its kept data is there"
            tell_kept
            exit 0
        fi
        need_rmtree
        for k in $kept; do
            [ -e "$prefix/$k" ] && echo "Removing $prefix/$k: $(holds "$k")"
        done
        empty_prefix || true
        echo "The station's kept data is removed from $prefix."
        drop_prefix || true
        exit 0
    fi
    echo "uninstall: $prefix holds no station (no bin/qzstart or bin/tracectl); nothing removed" >&2
    exit 2
fi
need_rmtree

# A process of this installation runs in the caller's mount namespace (in_this_namespace):
# a station in another namespace is neither waited for nor stopped. It is
# root's: another user's process of the installed programs is that user's,
# named below and left running (on the files it holds), never a reason to
# refuse.

# Root's processes of this installation running one of its programs, as
# "PID:START program" (held).
running() {
    for p in /proc/[0-9]*; do
        exe=$(station_program "${p#/proc/}") && h=$(pid_and_start "${p#/proc/}") && echo "$h $exe"
    done
}

# The map programs' records name a pid while it still runs the program
# recorded (recorded): a map program of the build installed before too,
# whose file an installation has replaced since.
maps=""
for f in "$prefix"/pids/qzw_run.*.pid; do maps="$maps $(recorded "$f")"; done
helpers="$(recorded "$prefix/pids/qzw_run.wm") $(recorded "$prefix/pids/qzw_run.xvfb")"
helpers_run() { ! gone_within 1 $helpers; }
# The X socket directory, when the station's Xvfb made it (run-map.sh
# notes that): it goes once that Xvfb is gone, if nothing else is in it.
x11_made=0
[ ! -f "$prefix/pids/qzw_run.x11dir" ] || [ -L "$prefix/pids/qzw_run.x11dir" ] || x11_made=1

# A program that a map program started from its menus carries the map
# session's key in its environment, and so does whatever it starts in turn.
# Such a program may run on outside the map program's tree, after the one
# that started it ended: the disk monitor that the monitor configuration
# window's Apply starts, say. It is the station's all the same.
from_map() {
    tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -q '^QZwSessionKey='
}
tools=$(running | while read -r h exe; do from_map "${h%%:*}" && echo "$h"; done)

# What this uninstall stops: the process manager and what it runs (also
# what it names in its status), the client daemon, the trace readers, the
# map programs that run-map.sh started with the programs they started, and
# whatever else the map programs' menus started.
roots="$maps $tools"
[ ! -x "$bin/qzstatus" ] ||
    roots="$roots $("$bin/qzstatus" 2>/dev/null | sed -n 's/.*, pid \([0-9][0-9]*\).*/\1/p')"
roots="$roots $(running | awk -v bin="$bin" '$2 == bin "/qzspmd" || $2 == bin "/zrsecltd" || $2 == bin "/ntl_reader" { print $1 }')"
stopped=$(tree_of $roots)
is_stopped() { echo "$stopped" | grep -qxF "$1"; }

# Any other program of the station that runs (one an operator started by
# hand, say) would outlast the stop: the uninstall is refused before anything
# is stopped, and the station is left as it was.
strays=$(running | while read -r h exe; do is_stopped "$h" || echo "$h"; done)
if [ -n "$strays" ]; then
    echo "uninstall: these programs of the station still run; stop them and try again:" >&2
    for h in $strays; do named "$h"; done >&2
    exit 1
fi
# Other users' processes of the installed programs run on, theirs.
for p in /proc/[0-9]*; do
    users_station_program "${p#/proc/}" >/dev/null || continue
    printf "uninstall: pid %s runs a program of the station as another user; it is that user's and runs on\n" "$(named "${p#/proc/}")"
done

if [ -x "$bin/qzstop" ]; then
    "$bin/qzstop" >/dev/null 2>&1
    # Daemons marked QZs_NO_STOP outlive a plain qzstop: name them.
    left=$("$bin/qzstatus" 2>/dev/null | sed -n 's/^\([^:]*\): .*, pid [0-9][0-9]*$/\1/p')
    [ -z "$left" ] || "$bin/qzstop" $left >/dev/null 2>&1
fi
if [ -x "$bin/zrsecltd" ] && [ -s "$prefix/pids/zrsecltd_pid" ]; then
    "$bin/zrsecltd" -Q >/dev/null 2>&1
fi
# Root's stop finishes whatever a member holds of the trace facility; the
# bound here is for a stop that hangs all the same.
if [ -x "$bin/tracectl" ]; then
    timeout 60 "$bin/tracectl" -sp >/dev/null 2>&1
    [ $? -ne 124 ] || echo "uninstall: tracectl -sp did not finish in 60 s; the trace facility's objects go by root's records below" >&2
fi
# The map programs that run-map.sh started with what they started (the
# Tools menu's programs, wherever they run now), and the Xvfb and window
# manager started for them.
send TERM "" $(tree_of $maps $tools)
for h in $helpers; do send TERM "*/openbox" "$h"; send TERM "*/Xvfb" "$h"; done

# The daemons take a moment to end; a tree is never pulled from under a
# running program.
tries=0
while [ -n "$(running)" ] && [ $tries -lt 30 ]; do
    sleep 1
    tries=$((tries + 1))
done
if [ -n "$(running)" ]; then
    echo "uninstall: these programs of the station did not end; nothing is removed:" >&2
    for h in $(running | cut -d' ' -f1); do named "$h"; done >&2
    exit 1
fi
tries=0
while helpers_run && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done

# The paging queue outlives its daemons in shared memory, with its
# semaphore, and so does the trace facility's generation word (processes
# that wait for a facility read it): every System V object of the station
# is named by root's record in pids/ (kind, id, the key root drew for it),
# and once the records are gone no program can find the objects again, so
# they go with the station, data or not. An object goes only while the one
# at that id still has the recorded key and root made it: an id the kernel
# gave to another user's object since is left alone.
remove_recorded_ipc "*"

# What goes is named before it goes.
if [ "$purge" -eq 1 ]; then
    echo "Removing the station in $prefix with its data (PURGE=1): programs, libraries, logs,"
    echo "the maps and the objects ($prefix/databases)"
    echo "and the configuration ($prefix/conf, $prefix/security)."
else
    echo "Removing the station in $prefix: programs, libraries, logs and the station's run-time files."
    keep_walker || echo "uninstall: qzrmtree is not kept in $prefix/$walker_place; PURGE=1 then needs a build of the station" >&2
fi
if ! empty_prefix; then
    echo "uninstall: $prefix could not be removed completely" >&2
    exit 1
fi
if [ "$purge" -eq 1 ]; then
    if stays=$(drop_prefix); then
        echo "The station is stopped and $prefix removed."
    else
        echo "The station is stopped and everything in $prefix removed; $stays"
    fi
else
    echo "The station is stopped and removed from $prefix."
    tell_kept
fi
# The trace facility's own logs in /tmp: an empty one tells nothing and
# goes; one that holds lines stays, named, for whoever wants to read it.
# Only root's regular files of those names, never a link in their place.
ntl_kept=""
for log in /tmp/ntl_lib.log /tmp/ntl_daemon.log /tmp/ntl_reader.log; do
    [ -f "$log" ] && [ ! -L "$log" ] && [ "$(stat -c %u "$log")" = 0 ] || continue
    if [ -s "$log" ]; then
        ntl_kept="$ntl_kept $log"
    else
        rm -f "$log"
    fi
done
if [ "$x11_made" -eq 1 ] && [ -d /tmp/.X11-unix ] && [ ! -L /tmp/.X11-unix ] && rmdir /tmp/.X11-unix 2>/dev/null; then
    echo "Removed /tmp/.X11-unix, which the station's Xvfb made (now empty)."
fi
echo "Left in place: the station's entries in /etc/services, the group qz and /etc/gxqcfg;"
if [ -f /etc/manpath.config ] && grep -q "[[:space:]]$prefix/man\$" /etc/manpath.config; then
    echo "the lines of /etc/manpath.config that name $prefix/man (man skips a directory that is not there);"
fi
[ -z "$ntl_kept" ] || echo "the trace facility's logs${ntl_kept};"
# The font alias the open monitor's step added: the merged fonts.alias
# keeps its line until update-fonts-alias runs again without the file.
font_alias=/etc/X11/fonts/misc/qz-station.alias
if [ -f "$font_alias" ]; then
    echo "the font alias $font_alias and its line in the misc fonts' fonts.alias"
    echo "(remove the file, then run update-fonts-alias misc);"
fi
echo "remove them by hand when nothing else uses them."
