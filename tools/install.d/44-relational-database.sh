#!/bin/sh
# The relational database the topology's SQL store and the database tools
# use: the instance directory conf/qdl.conf, naming an SQLite database under
# databases/ by default, and conf/dbconf.dat, whose fourth line names that
# instance, so that the conversion tool works with no further set-up. An
# administrator who moves the station to PostgreSQL changes the entry in
# qdl.conf ("<name> postgresql:<conninfo>"); both files are kept as they are
# when present. Neither holds a password unless the administrator puts one
# in the conninfo, so both are closed to everyone outside group qz.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/../whole-file.shlib"
prefix=${PREFIX:?}
conf="$prefix/conf"
qdlconf="$conf/qdl.conf"
dbconf="$conf/dbconf.dat"
install -d -m 0755 "$conf"
install -d -m 1770 -o root -g qz "$prefix/databases"

# The instance's name: zorvane@ and the host name without its domain.
host=$(uname -n)
instance="zorvane@${host%%.*}"

if [ -e "$dbconf" ] && [ ! -L "$dbconf" ]; then
    named=$(sed -n 4p "$dbconf")
    [ -z "$named" ] || instance=$named
else
    rm -f "$dbconf"
    tmp=$(aside_of "$dbconf")
    printf 'QDL\n\n\n%s\n\n\n0\n' "$instance" >"$tmp"
    chown root:qz "$tmp"
    chmod 0640 "$tmp"
    put_whole "$tmp" "$dbconf"
fi

[ ! -L "$qdlconf" ] || rm -f "$qdlconf"
if [ ! -e "$qdlconf" ]; then
    printf '# Relational database instances: <name> sqlite:<file> or <name> postgresql:<conninfo>\n' >"$qdlconf"
fi
if ! awk -v n="$instance" '$1 == n { found = 1 } END { exit found ? 0 : 1 }' "$qdlconf"; then
    printf '%s sqlite:%s\n' "$instance" "$prefix/databases/topology.db" >>"$qdlconf"
fi
chown root:qz "$qdlconf"
chmod 0640 "$qdlconf"
echo "relational database instance $instance in $qdlconf"
