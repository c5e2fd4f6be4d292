#!/bin/sh
# SNMP configuration: the database directory beside qzsnmp.conf and the
# community used when no entry names one. Both hold communities, so nobody
# outside the group qz reads them: the directory 02770 (files made inside
# inherit the group; the library makes them 0660), the text file and the
# community setting 0640. An operator's existing files are never replaced.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
conf="$prefix/conf"

install -d -m 0755 "$conf"
install -d -m 2770 -g qz "$conf/qzsnmp.conf_db"
if [ ! -e "$prefix/conf/qzsnmp.community" ]; then
    (umask 027; printf '%s\n' tavern >"$conf/qzsnmp.community")
fi
# A fresh station gets its database at once, with the default entry only, so
# that exporting and resolving work before the first import (an operator's
# text file, if one is there, is what it is made from). The group writes the
# database directory: its files are changed through descriptors.
if [ ! -e "$conf/qzsnmp.conf_db/nodedb.pag" ]; then
    if [ -e "$conf/qzsnmp.conf" ]; then from="$conf/qzsnmp.conf"; else from=/dev/null; fi
    QZSNMP_CONF_FILE="$conf/qzsnmp.conf" "$prefix/bin/xrdsnmpconf" -i <"$from"
fi
for f in "$conf/qzsnmp.conf_db"/*.dir "$conf/qzsnmp.conf_db"/*.pag; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    set_mode -g qz -f 0660 -- "$f"
done
if [ -e "$conf/qzsnmp.conf" ]; then
    chgrp qz "$conf/qzsnmp.conf"
    chmod 0640 "$conf/qzsnmp.conf"
fi

# The built-in community, as a setting of this installation: change it here
# (one line) rather than living with a value every station shares.
chgrp qz "$conf/qzsnmp.community"
chmod 0640 "$conf/qzsnmp.community"
echo "SNMP configuration directory $conf/qzsnmp.conf_db ready"
