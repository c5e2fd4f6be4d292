#!/bin/sh
# The MIB database the SNMP commands read names from: the station's own module
# texts (installed under mibs/) and Debian's, compiled into one file. The
# unmanage community is a setting like the built-in one: root's, readable by
# the group qz only, kept when it exists.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf"

if [ -x "$prefix/bin/mibload" ]; then
    "$prefix/bin/mibload" || echo "mibload failed: the SNMP commands take numeric names only until it runs" >&2
fi
if [ ! -e "$conf/unmanage.community" ]; then
    umask 027
    printf '%s\n' mokva >"$conf/unmanage.community"
fi
chown root:qz "$conf/unmanage.community"
chmod 0640 "$conf/unmanage.community"
