#!/bin/sh
# The map database's root: the maps of the station's map programs, shared
# by the operators of group qz. The directory is the group's (setgid, so the
# maps and files made below it belong to qz too) and closed to everyone
# else; a map database left by an older installation loses any write access
# it gave to others.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
maps="$prefix/databases/maps"
install -d -m 1770 -o root -g qz "$prefix/databases"
root_dir "$maps" 2770 qz
set_mode -R -c 0002 -- "$maps"
echo "map database $maps"
