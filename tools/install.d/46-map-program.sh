#!/bin/sh
# What the map program writes besides its maps: the station's scratch
# directory (the map daemon's process-id file, the unmanage trace), the log
# directory (the map daemon's log) and each user's default-map database. All
# belong to group qz and are closed to everyone else; a directory left by an
# older installation loses any write access it gave to others.
#
# The map registry's fields are loaded into the object database (made by
# the object-database step) when they are missing.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/startup-line.shlib"
. "$(dirname "$0")/shared-dir.shlib"
name=${QZWDB_NAME:-default}
getent group qz >/dev/null 2>&1 || groupadd --system qz

# Sticky: an operator's trace file cannot be removed or replaced by another.
install -d -m 1770 -o root -g qz "$prefix/tmp"
install -d -m 1775 -o root -g qz "$prefix/log"
install -d -m 1770 -o root -g qz "$prefix/databases"
# setgid: the database files made below it belong to qz too.
root_dir "$prefix/databases/defmap" 2770 qz
set_mode -g qz -c 0002 -- "$prefix/tmp" "$prefix/log"
set_mode -R -c 0002 -- "$prefix/databases/defmap"
install -d -m 0755 "$prefix/fields"
put_file 0644 "$here/mapgui/model/src/start/map.fields" "$prefix/fields/map.fields"
if [ -x "$prefix/bin/qzw_fields" ] && [ -d "$prefix/databases/$name" ]; then
    "$prefix/bin/qzw_fields" -c -D "$prefix/databases/$name" "$prefix/fields/map.fields" >/dev/null
fi
# The shipped registration, symbol and bitmap files. Ours are replaced by
# each installation; files an operator added beside them stay.
for kind in registration symbols bitmaps; do
    src="$here/mapgui/registration/files/$kind/C"
    install -d -m 0755 "$prefix/$kind" "$prefix/$kind/C"
    put_files 0644 "$src" "$prefix/$kind/C"
done
# The window manager's settings for the Xvfb that run-map.sh starts (it
# reads them here, never from the clone): ours, replaced by each
# installation that changes them.
install -d -m 0755 "$prefix/conf" "$prefix/conf/openbox"
put_file 0644 "$here/tools/openbox/rc.xml" "$prefix/conf/openbox/rc.xml"
# The map daemon: the program under the daemon's name, registered with the
# process manager but not started by a plain qzstart, since it needs an X
# server: "display=N" in conf/zorvaned.conf names it, then "qzstart zorvaned".
if [ -x "$prefix/bin/qzw_binary" ]; then
    if [ -e "$prefix/bin/zorvaned" ] && [ ! -L "$prefix/bin/zorvaned" ]; then
        echo "46-map-program: $prefix/bin/zorvaned is not a link; left alone" >&2
    else
        put_link qzw_binary "$prefix/bin/zorvaned"
    fi
    conf="$prefix/conf/qzsuf"
    install -d -m 0755 "$prefix/conf"
    [ -e "$conf" ] || install -m 0644 /dev/null "$conf"
    # Written aside and read back with the manager's own reader before it goes
    # into place; a name registered already is left as it is. The manager
    # holds the Java clients' port (F6) for the map daemon, which hands it to
    # the JQZwServer it starts: no other user can take it between two
    # processes of the server.
    # A station installed before the port was held has the line this step
    # wrote then: the one below takes its place.
    retire_startup_line "$conf" "0:zorvaned:$prefix/bin/zorvaned.spmd:QZs_NO_START::::120:::"
    port=$(getent services zrlibqzw 2>/dev/null | sed -n 's|^[^ ]*[ ]*\([0-9][0-9]*\)/tcp.*|\1|p' | head -n 1)
    "$prefix/bin/qzsufreg" -f "$conf" "0:zorvaned:$prefix/bin/zorvaned.spmd:QZs_NO_START::::120:tcp/127.0.0.1/${port:-7000}::"
fi
echo "map program directories $prefix/tmp $prefix/log $prefix/databases/defmap $prefix/registration $prefix/symbols $prefix/bitmaps; window manager settings $prefix/conf/openbox/rc.xml"
