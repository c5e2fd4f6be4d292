#!/bin/sh
# What the map program writes besides its maps: the station's scratch
# directory (the map daemon's process-id file, the unmanage trace), the log
# directory (the map daemon's log) and each user's default-map database. All
# belong to group qz and are closed to everyone else; a directory left by an
# older installation loses any write access it gave to others.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
getent group qz >/dev/null 2>&1 || groupadd --system qz

# Sticky: an operator's trace file cannot be removed or replaced by another.
install -d -m 1770 -o root -g qz "$prefix/tmp"
install -d -m 1775 -o root -g qz "$prefix/log"
install -d -m 0770 -g qz "$prefix/databases"
# setgid: the database files made below it belong to qz too.
install -d -m 2770 -g qz "$prefix/databases/defmap"
for d in "$prefix/tmp" "$prefix/log" "$prefix/databases/defmap"; do
    chgrp qz "$d"
    chmod o-w "$d"
done
chmod 2770 "$prefix/databases/defmap"
find "$prefix/databases/defmap" ! -type l -perm -0002 -exec chmod o-w {} +
echo "map program directories $prefix/tmp $prefix/log $prefix/databases/defmap"
