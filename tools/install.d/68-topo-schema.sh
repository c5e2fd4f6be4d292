#!/bin/sh
# The relational topology store's tables in the instance that dbconf.dat
# names (line 4), so that qztopoconv -R works with no set-up. Runs after the
# relational interface's own step has written qdl.conf and dbconf.dat; the
# installer keeps the tables and rows of an existing store.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
if [ "$prefix" != /usr/QZ ]; then
    # The instance directory and dbconf.dat are read under /usr/QZ only.
    echo "topology tables: not made for an installation under $prefix"
    exit 0
fi
if [ ! -f "$prefix/conf/dbconf.dat" ] || [ ! -f "$prefix/conf/qdl.conf" ]; then
    echo "topology tables: no dbconf.dat or qdl.conf yet, not made"
    exit 0
fi
"$prefix/bin/qztoposchema"

# An SQLite store is a file the operators of group qz write too; it lies in
# the sticky databases directory, where a member's own file at its name may
# be swapped for a link: changed through its descriptor.
instance=$(sed -n 4p "$prefix/conf/dbconf.dat")
file=$(awk -v name="$instance" '$1 == name && $2 ~ /^sqlite:/ { sub(/^sqlite:/, "", $2); print $2; exit }' \
    "$prefix/conf/qdl.conf")
if [ -n "$file" ] && [ -f "$file" ] && [ ! -L "$file" ]; then
    set_mode -g qz -f 0660 -- "$file"
fi
