#!/bin/sh
# Installs the built station under the installation root (default /usr/QZ):
# programs and libraries, the directory tree, and the group "qz" that owns the
# station's shared state (IPC objects, databases, secrets).
#
# usage: install-station.sh BUILD_DIR [PREFIX]
set -eu
build=${1:?usage: install-station.sh BUILD_DIR [PREFIX]}
prefix=${2:-/usr/QZ}
here=$(cd "$(dirname "$0")" && pwd)

if ! getent group qz >/dev/null 2>&1; then
    groupadd --system qz
fi

# Over a station that runs, the programs and libraries its processes run
# are replaced here, and run-station.sh (make run) then restarts them on the
# installed build, its trace facility made anew. What that facility has on
# is noted first by the tracectl of the build that made it, which the next
# may not read, in root's directory of run files; only while its readers
# run (a tracectl that finds no facility is not asked: it would make the
# facility's generation word before the installation).
. "$here/station-procs.shlib"
. "$here/whole-file.shlib"
facility_runs() {
    for p in /proc/[0-9]*; do
        [ "$(station_program "${p#/proc/}")" != "$bin/ntl_reader" ] || return 0
    done
    return 1
}
if [ -x "$prefix/bin/tracectl" ] && [ -d "$prefix/pids" ] && [ ! -L "$prefix/pids" ] &&
    [ "$(stat -c %u "$prefix/pids")" = 0 ] && facility_runs; then
    note=$prefix/pids/tracectl.installed-before
    rm -f "$note"
    new=$(aside_of "$note")
    # A report with a reader missing says so and fails, and still tells.
    timeout 60 "$prefix/bin/tracectl" -ss >"$new" 2>/dev/null || true
    if [ -s "$new" ]; then put_whole "$new" "$note"; else rm -f "$new"; fi
fi

# The build's own files are staged first and then put in place by the rule
# that every step follows (put-file.shlib): what has not changed stays.
. "$here/install.d/put-file.shlib"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
install -d -m 0755 "$prefix"
put_tree "$stage$prefix" "$prefix"
rm -rf "$stage"

install -d -m 0755 "$prefix/bin" "$prefix/lib" "$prefix/conf"
# Root's daemons write logs and pid files here and open them without
# following links, refusing files of other owners. Only root writes pid
# files; the operators of group qz may add their own trace files to the log
# directory, which is sticky so that nobody removes or replaces another's.
install -d -m 1775 -o root -g qz "$prefix/log"
install -d -m 0755 -o root -g root "$prefix/pids"
# The daemons' sockets: made by root's daemons, reachable by every user. The
# security client believes a "security off" answer only from behind a
# directory nobody but root can change.
install -d -m 0755 -o root -g root "$prefix/sockets"
# Operators' programs make databases here, so it is sticky: nobody removes
# or renames another's database (root's above all) to put one of their own,
# or a link, in its place.
install -d -m 1770 -o root -g qz "$prefix/databases"
install -d -m 0750 -g qz "$prefix/security"

# Steps of later subsystems hook in here, one script each, in name order.
for step in "$here"/install.d/*.sh; do
    [ -f "$step" ] || continue
    PREFIX="$prefix" BUILD="$build" sh "$step"
done
echo "installed under $prefix"
